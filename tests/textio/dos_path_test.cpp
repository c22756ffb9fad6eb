// DOS paths over the in-memory file system: drive letters through the
// process's environment, the cost of a path spelt as given, the split at
// the last separator, and the DOS wildcards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fake_processes.h"
#include "support/fault_host.h"
#include "support/memory_fs.h"
#include "support/raised.h"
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
  EXPECT_EQ(paths.to_host("Z:\\srv"), processes.drive_root('Z') + "srv");
  // Only a letter and a colon make a drive.
  EXPECT_EQ(paths.to_host("1:\\srv"), "1:/srv");
}

// Counts how often a directory is read.
class CountingFileSystem : public MemoryFileSystem {
 public:
  void list(const std::string& directory, Listing listing,
            const std::function<void(const DirEntry&)>& visit) override {
    ++directory_reads;
    MemoryFileSystem::list(directory, listing, visit);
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

// A board whose index names many players without records: each stale id is
// a name the directory does not hold as spelt, and still the directory is
// read once, however many there are.
TEST(DosPaths, ADirectoryIsReadOnceForAnyNumberOfNamesItLacks) {
  CountingFileSystem fs;
  for (int id = 1; id <= 50; ++id)
    fs.add_file("/bbs/WILDCAT/QUIBOL/" + std::to_string(id) + ".dat");
  FakeProcesses processes(fs);
  processes.set_variable("QUIBOL_DRIVE_C", "/bbs");
  const DosPaths paths(fs, processes);
  for (int id = 1; id <= 200; ++id) {
    const std::string name = std::to_string(id);
    EXPECT_EQ(paths.to_host("C:\\WILDCAT\\QUIBOL\\" + name + ".DAT"),
              "/bbs/WILDCAT/QUIBOL/" + name + (id <= 50 ? ".dat" : ".DAT"));
  }
  EXPECT_EQ(fs.directory_reads, 1);
  // The copies of the paths share what was read.
  const DosPaths copy = paths;
  EXPECT_EQ(copy.to_host("C:\\WILDCAT\\QUIBOL\\17.DAT"), "/bbs/WILDCAT/QUIBOL/17.dat");
  EXPECT_EQ(fs.directory_reads, 1);
}

// A board copied from a FAT volume has its names in UTF-8; one kept by
// older tools may have the code page 437 bytes themselves.
TEST(DosPaths, ANameIsFoundByItsUtf8SpellingThenItsBytesThenItsFoldedCase) {
  struct SpellingCase {
    std::vector<std::string> entries;  // in /bbs/
    std::string dos;                   // the name asked for
    std::string found;                 // its host spelling
  };
  const std::vector<SpellingCase> cases = {
      {{"G\xC3\x84STE", "G\x8ESTE", "g\xC3\xA4ste"}, "G\x8ESTE", "G\xC3\x84STE"},
      {{"G\x8ESTE", "g\xC3\xA4ste"}, "G\x8ESTE", "G\x8ESTE"},
      {{"g\xC3\xA4ste"}, "G\x8ESTE", "g\xC3\xA4ste"},
      {{"g\x84ste"}, "G\x8ESTE", "g\x84ste"},
      {{"\xC3\xA6RO"}, "\x92RO", "\xC3\xA6RO"},                    // ae as AE
      {{"b\xC3\xBCro", "B\xC3\xBCRO"}, "B\x9ARO", "B\xC3\xBCRO"},  // the first in byte order
      {{}, "G\x8ESTE", "G\xC3\x84STE"},                            // a new name, made in UTF-8
      {{"\xC3\xA1"}, "\xA0", "\xC3\xA1"},                          // a, which has no capital
      {{"\xC3\xA1"}, "A", "A"},                                    // is no A
  };
  for (const SpellingCase& c : cases) {
    SCOPED_TRACE(c.dos);
    MemoryFileSystem fs;
    fs.add_directory("/bbs");
    for (const std::string& entry : c.entries)
      fs.add_file("/bbs/" + entry);
    FakeProcesses processes(fs);
    processes.set_variable("QUIBOL_DRIVE_C", "/bbs");
    EXPECT_EQ(DosPaths(fs, processes).to_host("C:\\" + c.dos), "/bbs/" + c.found);
  }
}

// A directory that cannot be read is no directory without the name: the
// failure is the caller's to judge.
TEST(DosPaths, ADirectoryThatCannotBeReadRaises) {
  MemoryFileSystem base;
  base.add_file("/bbs/QUIBOL/17.DAT");
  FaultHost fs(base);
  fs.add_fault({FaultOp::list, 1, "/bbs/QUIBOL", true, ErrorKind::device});
  FakeProcesses processes(fs);
  processes.set_variable("QUIBOL_DRIVE_C", "/bbs");
  const DosPaths paths(fs, processes);
  EXPECT_EQ(paths.to_host("C:\\QUIBOL\\17.DAT"), "/bbs/QUIBOL/17.DAT");
  EXPECT_EQ(kind_raised([&] { paths.to_host("C:\\QUIBOL\\99.DAT"); }), ErrorKind::device);
  // A directory that is not there holds nothing to find.
  EXPECT_EQ(paths.to_host("C:\\NOWHERE\\99.DAT"), "/bbs/NOWHERE/99.DAT");
}

// Windows finds a name whatever its case: the DOS path is the host path.
TEST(DosPaths, AFileSystemThatIgnoresCaseIsHandedTheNamesAsTheyStand) {
  struct CaseBlind : CountingFileSystem {
    bool names_ignore_case() const override { return true; }
  } fs;
  fs.add_file("/bbs/quibol/17.dat");
  FakeProcesses processes(fs);
  processes.set_variable("QUIBOL_DRIVE_C", "/bbs");
  const DosPaths paths(fs, processes);
  EXPECT_EQ(paths.to_host("C:\\QUIBOL\\17.DAT"), "/bbs/QUIBOL/17.DAT");
  EXPECT_EQ(paths.to_host("C:\\QUIBOL\\G\x8ESTE"), "/bbs/QUIBOL/G\x8ESTE");
  EXPECT_EQ(fs.directory_reads, 0);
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
