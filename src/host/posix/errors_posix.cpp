#include "host/posix/errors_posix.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace quibol {

std::string parent_of(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/')
    trimmed.pop_back();
  const auto slash = trimmed.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return trimmed.substr(0, slash);
}

namespace {

bool is_directory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

ErrorKind kind_of(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      return is_directory(parent_of(path)) ? ErrorKind::file_not_found : ErrorKind::path_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ErrorKind::path_not_found;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
      return ErrorKind::access_denied;
    case EMFILE:
    case ENFILE:
      return ErrorKind::too_many_files;
    case ENOSPC:
    case EDQUOT:
    // A file grown to the size limit the process was given takes no more,
    // as a full disk takes none.
    case EFBIG:
      return ErrorKind::disk_full;
    case ENOMEM:
      return ErrorKind::out_of_memory;
    case EBADF:
      return ErrorKind::bad_file_mode;
    // A disk that takes no writes is a device fault to DOS, as a drive that
    // is not ready is: nothing on it is anyone's to refuse.
    case EROFS:
      return ErrorKind::device;
    default:
      return ErrorKind::device;
  }
}

std::string system_reason(int error, ErrorKind kind) {
  if (error == ENOENT)
    return kind == ErrorKind::file_not_found ? "no such file" : "no such directory";
  std::string reason = std::strerror(error);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z')
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return reason;
}

[[noreturn]] void raise_errno(int error, const std::string& path, const char* action) {
  const ErrorKind kind = kind_of(error, path);
  fail(kind, action, path, system_reason(error, kind));
}

}  // namespace quibol
