#include "host/windows/errors_windows.h"

#include <windows.h>

#include "host/windows/wide_text.h"

namespace quibol {

ErrorKind kind_of(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return ErrorKind::file_not_found;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_CANT_RESOLVE_FILENAME:
      return ErrorKind::path_not_found;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_CANNOT_MAKE:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_DELETE_PENDING:
      return ErrorKind::access_denied;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorKind::too_many_files;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ErrorKind::disk_full;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
      return ErrorKind::out_of_memory;
    case ERROR_INVALID_HANDLE:
      return ErrorKind::bad_file_mode;
    default:
      return ErrorKind::device;
  }
}

std::string system_reason(unsigned long error, ErrorKind kind) {
  // The same words as on the other hosts for the failures a sysop meets most.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
    return kind == ErrorKind::file_not_found ? "no such file" : "no such directory";
  wchar_t* message = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string reason;
  if (length > 0 && message != nullptr)
    reason = utf8_from_wide(std::wstring(message, length));
  ::LocalFree(message);
  // The system's sentence as a clause: no full stop or line end after it,
  // and a small letter first.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' '))
    reason.pop_back();
  if (reason.empty())
    return "system error " + std::to_string(error);
  if (reason[0] >= 'A' && reason[0] <= 'Z')
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return reason;
}

[[noreturn]] void raise_system_error(unsigned long error, const std::string& path,
                                     const char* action) {
  const ErrorKind kind = kind_of(error);
  fail(kind, action, path, system_reason(error, kind));
}

}  // namespace quibol
