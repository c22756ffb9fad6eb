// The Windows console's modes over a console the test plays: what the
// program's screen and keyboard ask of it, and that every ending gives it
// back as it was found.
#include "host/windows/console_modes.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quibol {
namespace {

using namespace console_mode;

// Two consoles, an input and an output, with the modes an ordinary
// console starts with; a handle that is no console has no mode.
class PlayedConsole : public ConsoleCalls {
 public:
  bool get_mode(void* console, unsigned long& mode) override {
    const auto found = modes.find(console);
    if (found == modes.end())
      return false;
    mode = found->second;
    return true;
  }
  bool set_mode(void* console, unsigned long mode) override {
    calls.push_back(mode);
    if (modes.count(console) == 0 || (mode & refused) != 0)
      return false;
    modes[console] = mode;
    return true;
  }
  unsigned output_code_page() override { return code_page; }
  bool set_output_code_page(unsigned page) override {
    code_page = page;
    return true;
  }

  std::map<void*, unsigned long> modes;
  unsigned long refused = 0;  // bits an old console does not take
  unsigned code_page = 437;
  std::vector<unsigned long> calls;
};

int input_handle;
int output_handle;
int pipe_handle;
void* const input = &input_handle;
void* const output = &output_handle;
void* const pipe = &pipe_handle;

constexpr unsigned long ordinary_input = 0x01F7;   // processed, line, echo, insert, quick edit...
constexpr unsigned long ordinary_output = 0x0003;  // processed, wrap at the end of a line

class ConsoleModesTest : public ::testing::Test {
 protected:
  ConsoleModesTest() {
    console.modes[input] = ordinary_input;
    console.modes[output] = ordinary_output;
  }
  PlayedConsole console;
  ConsoleModes modes{console};
};

TEST_F(ConsoleModesTest, TheScreenTakesEscapeSequencesInUtf8UntilItIsGivenBack) {
  ASSERT_TRUE(modes.enter_output(output));
  EXPECT_EQ(console.modes[output], ordinary_output | virtual_terminal_processing);
  EXPECT_EQ(console.code_page, utf8_code_page);

  modes.restore_output();
  EXPECT_EQ(console.modes[output], ordinary_output);
  EXPECT_EQ(console.code_page, 437u);
  const std::size_t calls = console.calls.size();
  modes.restore_output();
  EXPECT_EQ(console.calls.size(), calls) << "a second ending puts nothing back again";
}

TEST_F(ConsoleModesTest, KeysComeOneByOneUnseenAndCtrlCStillEndsTheProgram) {
  ASSERT_TRUE(modes.enter_input(input));
  const unsigned long raw = console.modes[input];
  EXPECT_EQ(raw & (line_input | echo_input), 0u);
  EXPECT_NE(raw & processed_input, 0u);
  EXPECT_NE(raw & virtual_terminal_input, 0u);
  modes.restore_input();
  EXPECT_EQ(console.modes[input], ordinary_input);
}

TEST_F(ConsoleModesTest, AConsoleWithoutEscapeSequencesStillGivesKeysOneByOne) {
  console.refused = virtual_terminal_input | virtual_terminal_processing;
  ASSERT_TRUE(modes.enter_input(input));
  EXPECT_EQ(console.modes[input], (ordinary_input & ~(line_input | echo_input)));
  EXPECT_FALSE(takes_escape_sequences(console, output));
  EXPECT_FALSE(modes.enter_output(output)) << "such a console shows the plain screen";
  EXPECT_EQ(console.modes[output], ordinary_output);
  EXPECT_EQ(console.code_page, 437u);
}

TEST_F(ConsoleModesTest, AskingWhetherTheConsoleTakesEscapeSequencesChangesNothing) {
  EXPECT_TRUE(takes_escape_sequences(console, output));
  EXPECT_EQ(console.modes[output], ordinary_output);
}

TEST_F(ConsoleModesTest, APipeOrAFileHasNoModesToSetOrPutBack) {
  EXPECT_FALSE(takes_escape_sequences(console, pipe));
  EXPECT_FALSE(modes.enter_output(pipe));
  EXPECT_FALSE(modes.enter_input(pipe));
  modes.restore_output();
  modes.restore_input();
  for (const unsigned long mode : console.calls)
    EXPECT_NE(mode, 0u);
  EXPECT_EQ(console.code_page, 437u);
  EXPECT_EQ(console.modes[input], ordinary_input);
  EXPECT_EQ(console.modes[output], ordinary_output);
}

}  // namespace
}  // namespace quibol
