// A program's arguments on Windows, from the UTF-16 command line that
// CreateProcessW gave it: split as the C runtime splits them and each in
// code page 437, so that the DOS text quibol hands quibol-cmd arrives byte
// for byte, whatever the ANSI code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/windows/command_line.h"
#include "host/windows/wide_text.h"

namespace quibol {
namespace {

TEST(CommandLineTest, ArgumentsArriveInCodePage437) {
  struct LineCase {
    const char* what;
    std::wstring line;
    std::vector<std::string> arguments;
  };
  const std::vector<LineCase> cases = {
      {"a data directory with a letter beyond ASCII",
       L"C:\\WILDCAT\\quibol-cmd.exe /C \"DIR C:\\G\u00C4STE\\QUIBOL > "
       L"C:\\G\u00C4STE\\QUIBOL\\QUIBOL.TMP\"",
       {"/C", "DIR C:\\G\x8ESTE\\QUIBOL > C:\\G\x8ESTE\\QUIBOL\\QUIBOL.TMP"}},
      {"the program's own name, quoted, is left out", L"\"C:\\My BBS\\quibol.exe\" /R", {"/R"}},
      {"no arguments", L"quibol.exe", {}},
      {"graphics and letters of code page 437",
       L"quibol-view.exe \u2588\u2591.ANS --first J\u00FCrgen",
       {"\xDB\xB0.ANS", "--first", "J\x81rgen"}},
      {"a character code page 437 does not have is no look-alike",
       L"quibol-view.exe S\u00F8ren.BUL --sysop Wroc\u0142aw",
       {"S?ren.BUL", "--sysop", "Wroc?aw"}},
      {"backslashes before a quote",
       L"quibol-cmd.exe \"C:\\My BBS\\\\\" a\\\\\\\"b",
       {"C:\\My BBS\\", "a\\\"b"}},
  };
  for (const LineCase& row : cases) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(dos_arguments_of(row.line), row.arguments);
  }
}

// Every byte but NUL, alone or among blanks, tabs, quotes and backslashes,
// and an empty argument: what quibol hands a child as its command line comes
// back as it went.
TEST(CommandLineTest, WhatQuibolHandsAChildComesBackAsItWent) {
  std::vector<std::string> arguments = {
      "",           "C:\\My BBS\\", "\"quoted\"",
      "a\\\\\"b\\", " \t ",         "DIR C:\\G\x8ESTE > C:\\G\x8ESTE\\QUIBOL.TMP",
  };
  for (int byte = 1; byte < 256; ++byte)
    arguments.emplace_back(1, static_cast<char>(byte));
  std::vector<std::wstring> wide = {L"C:\\WILDCAT\\quibol-cmd.exe"};
  for (const std::string& argument : arguments)
    wide.push_back(wide_from_dos(argument));
  EXPECT_EQ(dos_arguments_of(command_line_of(wide)), arguments);
}

}  // namespace
}  // namespace quibol
