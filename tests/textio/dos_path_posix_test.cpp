// DOS paths on the POSIX host: the mapping over a real temporary tree whose
// names differ only in case, and the host's root for the other drives.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/file_system.h"
#include "support/fake_processes.h"
#include "support/scoped_directory.h"
#include "support/temp_tree.h"
#include "textio/dos_path.h"

namespace quibol {
namespace {

// A temporary tree:
//   Wildcat/Quibol/17.dat, Wildcat/Quibol/QUIBOL.IDX
//   MiXed/FILE.txt, MiXed/File.TXT, MiXed/file.txt
// and the current directory at its top for the length of a test.
class HostTree : public ::testing::Test {
 protected:
  HostTree() {
    for (const char* file : {"Wildcat/Quibol/17.dat", "Wildcat/Quibol/QUIBOL.IDX", "MiXed/FILE.txt",
                             "MiXed/File.TXT", "MiXed/file.txt"}) {
      tree.write(file, "x");
    }
  }

  const TempTree tree;
  const ScopedDirectory in_tree{tree.root()};
  const std::string root = tree.host();
  const std::unique_ptr<FileSystem> fs = make_host_file_system();
};

struct PathCase {
  std::string dos;
  std::string host;  // "@" stands for the tree's root
};

std::string with_root(const std::string& host, const std::string& root) {
  return host.rfind('@', 0) == 0 ? root + host.substr(1) : host;
}

TEST_F(HostTree, DriveCNamesTheTree) {
  FakeProcesses processes(*fs);
  processes.set_variable("QUIBOL_DRIVE_C", root);
  const DosPaths paths(*fs, processes);
  const std::vector<PathCase> cases = {
      {"C:\\WILDCAT\\QUIBOL\\17.DAT", "@/Wildcat/Quibol/17.dat"},
      {"c:/wildcat/quibol/17.dat", "@/Wildcat/Quibol/17.dat"},
      {"C:\\Wildcat/QUIBOL\\quibol.idx", "@/Wildcat/Quibol/QUIBOL.IDX"},
      {"C:\\WILDCAT\\QUIBOL\\NEW.DAT", "@/Wildcat/Quibol/NEW.DAT"},
      {"C:\\WILDCAT\\NEWDIR\\17.DAT", "@/Wildcat/NEWDIR/17.DAT"},
      {"C:\\WILDCAT\\\\QUIBOL\\", "@/Wildcat/Quibol/"},
      {"C:\\WILDCAT\\..\\WILDCAT\\.\\QUIBOL", "@/Wildcat/../Wildcat/./Quibol"},
      {"C:WILDCAT", "@/Wildcat"},
      {"C:", "@"},
      {"C:\\", "@/"},
      // The exact spelling first, then the first in byte order.
      {"C:\\MIXED\\file.txt", "@/MiXed/file.txt"},
      {"C:\\MIXED\\File.TXT", "@/MiXed/File.TXT"},
      {"C:\\MIXED\\FILE.TXT", "@/MiXed/FILE.txt"},
      {"C:\\MIXED\\file.TXT", "@/MiXed/FILE.txt"},
      // Other drives stand for the host's root.
      {"D:\\", "/"},
      {"D:\\NO-SUCH-QUIBOL-DIR\\X", "/NO-SUCH-QUIBOL-DIR/X"},
      // Rooted paths start at the host's root, others at the current directory.
      {root + "\\WILDCAT\\QUIBOL\\17.DAT", "@/Wildcat/Quibol/17.dat"},
      {"WILDCAT\\QUIBOL\\17.DAT", "Wildcat/Quibol/17.dat"},
      {".\\wildcat", "./Wildcat"},
      {"NUL", "NUL"},
      {"", "."},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(paths.to_host(c.dos), with_root(c.host, root)) << c.dos;
  }
}

TEST_F(HostTree, WithoutDriveCTheDriveIsTheHostRoot) {
  for (const std::optional<std::string>& unset : {std::optional<std::string>(), {""}}) {
    FakeProcesses processes(*fs);
    if (unset)
      processes.set_variable("QUIBOL_DRIVE_C", *unset);
    const DosPaths paths(*fs, processes);
    EXPECT_EQ(paths.to_host("C:\\"), "/");
    EXPECT_EQ(paths.to_host("c:\\NO-SUCH-QUIBOL-DIR\\17.DAT"), "/NO-SUCH-QUIBOL-DIR/17.DAT");
    EXPECT_EQ(paths.to_host("C:" + root + "\\wildcat\\quibol\\17.DAT"),
              root + "/Wildcat/Quibol/17.dat");
  }
}

}  // namespace
}  // namespace quibol
