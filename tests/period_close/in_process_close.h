// The period close run in-process over a file system in memory, whose
// every call may be made to fail, with the progress marks it shows.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ops/period_close.h"
#include "shell/shell.h"
#include "support/bulletin_expect.h"
#include "support/fake_console.h"
#include "support/fault_host.h"
#include "support/memory_fs.h"

namespace quibol {

inline const std::string data = "/BBS/WILDCAT/QUIBOL/";

inline Fault fault(FaultOp op, int nth, const std::string& path_part, bool lasting = false) {
  return {op, nth, path_part, lasting, std::nullopt};
}

// Keeps the spinner mark of every progress refresh and the screen of the first.
class MarkRecorder : public TerminalOutput {
 public:
  void present(const Screen&) override {}
  void progress(const Screen& screen) override {
    if (marks.empty())
      first_progress = screen;
    marks += static_cast<char>(screen.cell(11, 10).ch);
  }
  void bell() override {}
  void invalidate() override {}
  void finish(const Screen& screen) override { final_screen = screen; }

  std::string marks;
  Screen first_progress;
  Screen final_screen;
};

struct InProcessClose : ::testing::Test {
  MemoryFileSystem memory{"/BBS/WILDCAT"};
  FakeProcesses processes{memory};
  FaultHost faults{memory, processes};
  FakeClock clock;
  ScriptedBytes keys;
  Keyboard keyboard{keys};
  MarkRecorder output;
  Console console{output, keyboard, clock};
  TextFiles files{faults, DosPaths(faults, faults)};
  Services program{console, files, faults, faults, clock};

  InProcessClose() {
    processes.set_variable("QUIBOL_DRIVE_C", "/BBS");
    std::vector<std::string> config = {"C:\\WILDCAT\\QUIBOL\\", "30", "Y", "Y", "30", "W"};
    memory.add_file("/BBS/WILDCAT/QUIBOL.CFG", crlf_lines(config));
    clock.set_today({1996, 3, 7});
  }

  void add_players(const std::vector<Player>& players, const std::vector<std::string>& index) {
    for (const Player& player : players) {
      memory.add_file(data + player.id + ".DAT", crlf_lines(player.record.lines()));
    }
    memory.add_file(data + "QUIBOL.IDX", crlf_lines(index));
  }

  // Runs /R and checks that it ends with the status.
  void run(int status = 0) {
    program.report = Report();
    EXPECT_EQ(run_quibol(program, {"/R"}, {{"/R", run_period_close}}), status)
        << program.report.text();
  }

  std::string final_row(int row) const { return trimmed_row(output.final_screen, row); }

  void expect_no_temporary_file() const {
    for (const std::string& path : memory.paths()) {
      EXPECT_EQ(path.find('~'), std::string::npos) << path;
    }
  }
};

}  // namespace quibol
