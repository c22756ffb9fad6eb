#include "support/host_times.h"

#include <filesystem>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "host/windows/file_times.h"
#include "host/windows/windows_path.h"
#endif

namespace quibol {

#ifdef _WIN32

// The C runtime under std::filesystem cannot open a directory to set its
// time, and takes narrow names in the wrong code page.
void set_modified(const std::string& host_path, std::chrono::sys_seconds moment) {
  const std::wstring path = windows_path(host_path).long_form();
  const HANDLE handle =
      ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << host_path << ": " << ::GetLastError();
  const FILETIME time = file_time_of(moment.time_since_epoch().count());
  EXPECT_TRUE(::SetFileTime(handle, nullptr, nullptr, &time)) << host_path;
  ::CloseHandle(handle);
}

#else

void set_modified(const std::string& host_path, std::chrono::sys_seconds moment) {
  std::filesystem::last_write_time(host_path, std::chrono::file_clock::from_sys(moment));
}

#endif

}  // namespace quibol
