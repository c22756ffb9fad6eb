#include "view/closed_bulletins.h"

#include "ops/bulletin.h"
#include "support/fake_processes.h"
#include "support/memory_fs.h"
#include "textio/files.h"

namespace quibol {

namespace {

template <typename Write>
std::string written(Write write) {
  MemoryFileSystem fs;
  fs.add_directory("/BBS");
  FakeProcesses processes{fs};
  Files files{fs, DosPaths(fs, processes)};
  files.open_file(2, "\\BBS\\QUIBOL.BUL", FileMode::output);
  write(files, 2);
  files.close_file(2);
  return fs.contents("/BBS/QUIBOL.BUL");
}

}  // namespace

std::string closed_winner_bulletin() {
  const WinnerBulletin bulletin{"W",  "12-22-2026",
                                "30", "Ray Castellano",
                                "18", {"31", "31", "141", "13", "9", "6", "2", "1", "0", "0"}};
  return written([&](Files& files, int file) { write_winner_bulletin(files, file, bulletin); });
}

std::string closed_no_winner_bulletin() {
  return written([](Files& files, int file) { write_no_winner_bulletin(files, file, "30"); });
}

}  // namespace quibol
