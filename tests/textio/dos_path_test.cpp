// DOS paths over the in-memory file system: drive letters through the
// process's environment, the cost of a path spelt as given, the split at
// the last separator, and the DOS wildcards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fake_processes.h"
#include "support/memory_fs.h"
#include "textio/dos_names.h"
#include "textio/dos_path.h"

namespace quibol {
namespace {

TEST(DosPaths, EachDriveLetterHasItsOwnVariable) {
  MemoryFileSystem fs;
  fs.add_directory("/srv/bbs/WILDCAT");
  fs.add_directory("/mnt/cdrom/FILES");
  FakeProcesses processes(fs);
  processes.set_variable("QUIBOL_DRIVE_C", "/srv/bbs");
  processes.set_variable("QUIBOL_DRIVE_E", "/mnt/cdrom/");
  const DosPaths paths(fs, processes);
  EXPECT_EQ(paths.to_host("C:\\wildcat"), "/srv/bbs/WILDCAT");
  EXPECT_EQ(paths.to_host("c:\\wildcat"), "/srv/bbs/WILDCAT");
  EXPECT_EQ(paths.to_host("e:\\files\\x"), "/mnt/cdrom/FILES/x");
  // A drive no variable maps is the host's own.
  EXPECT_EQ(paths.to_host("Z:\\srv"), drive_root('Z') + "srv");
  // Only a letter and a colon make a drive.
  EXPECT_EQ(paths.to_host("1:\\srv"), "1:/srv");
}

// Counts how often a directory is read.
class CountingFileSystem : public MemoryFileSystem {
 public:
  void visit_names(const std::string& directory,
                   const std::function<void(const std::string&)>& visit) override {
    ++directory_reads;
    MemoryFileSystem::visit_names(directory, visit);
  }
  std::vector<DirEntry> list(const std::string& directory) override {
    ++directory_reads;
    return MemoryFileSystem::list(directory);
  }
  int directory_reads = 0;
};

// A pass over the players opens every record: a record named as it is spelt
// must not cost a reading of the data directory, or the pass grows with the
// square of the players.
TEST(DosPaths, APathSpeltAsGivenReadsNoDirectory) {
  CountingFileSystem fs;
  for (int id = 1; id <= 50; ++id)
    fs.add_file("/bbs/WILDCAT/QUIBOL/" + std::to_string(id) + ".DAT");
  FakeProcesses processes(fs);
  processes.set_variable("QUIBOL_DRIVE_C", "/bbs");
  const DosPaths paths(fs, processes);

  EXPECT_EQ(paths.to_host("C:\\WILDCAT\\QUIBOL\\17.DAT"), "/bbs/WILDCAT/QUIBOL/17.DAT");
  EXPECT_EQ(paths.to_host("C:\\WILDCAT\\QUIBOL\\"), "/bbs/WILDCAT/QUIBOL/");
  EXPECT_EQ(fs.directory_reads, 0);

  // Another spelling is still found, by reading the directories.
  EXPECT_EQ(paths.to_host("C:\\wildcat\\quibol\\17.dat"), "/bbs/WILDCAT/QUIBOL/17.DAT");
  EXPECT_GT(fs.directory_reads, 0);
}

struct SplitCase {
  std::string path;
  std::string directory;
  std::string name;
};

TEST(DosPaths, SplitsAtTheLastSeparator) {
  const std::vector<SplitCase> cases = {
      {"C:\\A\\*.DAT", "C:\\A\\", "*.DAT"},
      {"C:*.*", "C:", "*.*"},
      {"C:\\", "C:\\", ""},
      {"A/B\\C.TXT", "A/B\\", "C.TXT"},
      {"17.DAT", "", "17.DAT"},
      {"\\X", "\\", "X"},
      {"", "", ""},
  };
  for (const SplitCase& c : cases) {
    const DosPaths::Split split = DosPaths::split_last(c.path);
    EXPECT_EQ(split.directory, c.directory) << c.path;
    EXPECT_EQ(split.name, c.name) << c.path;
  }
}

struct MatchCase {
  std::string pattern;
  std::string name;
  bool matches;
};

TEST(DosNameMatches, MatchesNameAndExtensionApart) {
  const std::vector<MatchCase> cases = {
      {"*.*", "17.DAT", true},
      {"*.*", "README", true},
      {"*.*", "archive.tar.gz", true},
      {"*.DAT", "17.dat", true},
      {"*.DAT", "17.DATA", false},
      {"*.DAT", "DAT", false},
      {"*", "README", true},
      {"*", "17.DAT", false},
      {"*.", "README", true},
      {"17.DAT", "17.dat", true},
      {"17.DAT", "170.DAT", false},
      {"1?.DAT", "17.DAT", true},
      {"1?.DAT", "1.DAT", true},
      {"1?.DAT", "170.DAT", false},
      {"?7.DAT", "7.DAT", false},
      {"A*B.TXT", "AXYZ.TXT", true},
      {"QUIBOL.*", "quibol.idx", true},
      {"QUIBOL.*", "QUIBOL", true},
      {"QUIBOL.T??", "QUIBOL.TMP", true},
      {"QUIBOL.T??", "QUIBOL.T", true},
      {"QUIBOL.T??", "QUIBOL.TEMP", false},
      {"*.D*", "17.DAT", true},
      {"*.D*", "17.TXT", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(dos_name_matches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
}

}  // namespace
}  // namespace quibol
