// Host paths as Windows is handed them: made absolute from the current
// directory, the current drive or a drive's own current directory, "." and
// ".." resolved, and given in the literal form that keeps device names and
// long paths from meaning anything but a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "host/file_system.h"
#include "host/windows/wide_text.h"
#include "host/windows/windows_path.h"

namespace quibol {
namespace {

std::wstring current_directory() {
  wchar_t directory[MAX_PATH];
  const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, directory);
  return std::wstring(directory, length);
}

// Windows keeps the current directory of every drive but the current one
// in the hidden variable "=X:".
class WindowsPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(::SetCurrentDirectoryW(L"C:\\windows"));
    here = current_directory();
    ASSERT_TRUE(::SetEnvironmentVariableW(L"=Q:", L"Q:\\BBS\\DATA"));
    ASSERT_TRUE(::SetEnvironmentVariableW(L"=R:", nullptr) ||
                ::GetLastError() == ERROR_ENVVAR_NOT_FOUND);
  }
  void TearDown() override {
    ::SetCurrentDirectoryW(before.c_str());
    ::SetEnvironmentVariableW(L"=Q:", nullptr);
  }

  const std::wstring before = current_directory();
  std::wstring here;
};

struct Resolved {
  std::string host;
  std::wstring full;
  std::wstring long_form;
};

TEST_F(WindowsPathTest, PathsAreMadeAbsoluteAndLiteral) {
  const std::wstring literal_here = L"\\\\?\\" + here;
  const std::vector<Resolved> cases = {
      {"QUIBOL.IDX", here + L"\\QUIBOL.IDX", literal_here + L"\\QUIBOL.IDX"},
      {"data/PLAYERS\\..\\QUIBOL.IDX", here + L"\\data\\QUIBOL.IDX",
       literal_here + L"\\data\\QUIBOL.IDX"},
      {"./x/./y//", here + L"\\x\\y", literal_here + L"\\x\\y"},
      {"", here, literal_here},
      {"..\\..\\..\\UP.DAT", L"C:\\UP.DAT", L"\\\\?\\C:\\UP.DAT"},
      {"\\BBS\\QUIBOL.IDX", L"C:\\BBS\\QUIBOL.IDX", L"\\\\?\\C:\\BBS\\QUIBOL.IDX"},
      {"/BBS/QUIBOL.IDX", L"C:\\BBS\\QUIBOL.IDX", L"\\\\?\\C:\\BBS\\QUIBOL.IDX"},
      {"D:\\BBS\\..\\GAME\\", L"D:\\GAME", L"\\\\?\\D:\\GAME"},
      {"d:/bbs", L"d:\\bbs", L"\\\\?\\d:\\bbs"},
      {"C:\\", L"C:\\", L"\\\\?\\C:\\"},
      {"C:\\..", L"C:\\", L"\\\\?\\C:\\"},
      {"C:", here, literal_here},
      {"C:sub\\x", here + L"\\sub\\x", literal_here + L"\\sub\\x"},
      {"Q:PLAYERS\\1.DAT", L"Q:\\BBS\\DATA\\PLAYERS\\1.DAT",
       L"\\\\?\\Q:\\BBS\\DATA\\PLAYERS\\1.DAT"},
      {"Q:", L"Q:\\BBS\\DATA", L"\\\\?\\Q:\\BBS\\DATA"},
      {"R:x", L"R:\\x", L"\\\\?\\R:\\x"},
      {"\\\\server\\share\\dir\\..\\..\\x", L"\\\\server\\share\\x",
       L"\\\\?\\UNC\\server\\share\\x"},
      {"//server/share", L"\\\\server\\share\\", L"\\\\?\\UNC\\server\\share\\"},
      {"\\\\?\\C:\\BBS\\.\\x", L"C:\\BBS\\x", L"\\\\?\\C:\\BBS\\x"},
      {"\\\\?\\UNC\\server\\share\\x", L"\\\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
      // Names DOS keeps for devices, and trailing dots and spaces, stay
      // names of files.
      {"C:\\BBS\\CON", L"C:\\BBS\\CON", L"\\\\?\\C:\\BBS\\CON"},
      {"C:\\BBS\\NUL.DAT", L"C:\\BBS\\NUL.DAT", L"\\\\?\\C:\\BBS\\NUL.DAT"},
      {"C:\\BBS\\TRAIL. ", L"C:\\BBS\\TRAIL. ", L"\\\\?\\C:\\BBS\\TRAIL. "},
      {"C:\\BBS\\\x81"
       "BER.DAT",
       L"C:\\BBS\\\u00FC"
       L"BER.DAT",
       L"\\\\?\\C:\\BBS\\\u00FC"
       L"BER.DAT"},
  };
  for (const Resolved& expected : cases) {
    const WindowsPath path = windows_path(expected.host);
    EXPECT_EQ(path.full(), expected.full) << expected.host;
    EXPECT_EQ(path.long_form(), expected.long_form) << expected.host;
  }
}

TEST_F(WindowsPathTest, TheParentOfTheRootIsTheRoot) {
  const WindowsPath file = windows_path("C:\\BBS\\QUIBOL.IDX");
  EXPECT_EQ(file.name(), L"QUIBOL.IDX");
  EXPECT_EQ(file.parent().full(), L"C:\\BBS");
  EXPECT_EQ(file.parent().parent().full(), L"C:\\");
  EXPECT_EQ(file.parent().parent().parent().full(), L"C:\\");
  EXPECT_EQ(file.parent().parent().name(), L"");
  EXPECT_EQ(windows_path("\\\\server\\share\\x").parent().long_form(),
            L"\\\\?\\UNC\\server\\share\\");
}

// The sysop reads the usual form, in the program's own bytes.
TEST_F(WindowsPathTest, TheFullPathIsTheUsualForm) {
  const std::unique_ptr<FileSystem> fs = make_host_file_system();
  EXPECT_EQ(fs->full_path("C:/BBS/./\x81"
                          "BER.DAT"),
            "C:\\BBS\\\x81"
            "BER.DAT");
  EXPECT_EQ(fs->full_path("QUIBOL.IDX"), dos_from_wide(here) + "\\QUIBOL.IDX");
  EXPECT_EQ(fs->full_path("\\\\server\\share\\NUL"), "\\\\server\\share\\NUL");
  // A directory keeps its separator, so that a name put after it is in it.
  EXPECT_EQ(fs->full_path("C:/WILDCAT/QUIBOL/"), "C:\\WILDCAT\\QUIBOL\\");
  EXPECT_EQ(fs->full_path("C:\\"), "C:\\");
}

}  // namespace
}  // namespace quibol
