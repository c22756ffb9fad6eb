#include "base/error.h"

namespace quibol {

const char* error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::file_not_found:
      return "file-not-found";
    case ErrorKind::path_not_found:
      return "path-not-found";
    case ErrorKind::access_denied:
      return "access-denied";
    case ErrorKind::too_many_files:
      return "too-many-files";
    case ErrorKind::bad_file_name:
      return "bad-file-name";
    case ErrorKind::file_already_open:
      return "file-already-open";
    case ErrorKind::bad_file_number:
      return "bad-file-number";
    case ErrorKind::bad_file_mode:
      return "bad-file-mode";
    case ErrorKind::input_past_end:
      return "input-past-end";
    case ErrorKind::disk_full:
      return "disk-full";
    case ErrorKind::device:
      return "device";
    case ErrorKind::illegal_argument:
      return "illegal-argument";
    case ErrorKind::overflow:
      return "overflow";
    case ErrorKind::out_of_memory:
      return "out-of-memory";
    case ErrorKind::text_too_long:
      return "text-too-long";
  }
  return "unknown";
}

Error::Error(ErrorKind kind, std::string detail)
    : kind_(kind), detail_(std::move(detail)), what_(error_kind_name(kind)) {
  if (!detail_.empty())
    what_ += ": " + detail_;
}

Error& Error::doing(std::string action, std::string host_path) {
  action_ = std::move(action);
  host_path_ = std::move(host_path);
  return *this;
}

Error& Error::because(std::string reason) {
  reason_ = std::move(reason);
  return *this;
}

Error& Error::named(const std::string& dos_path) {
  if (dos_path_.empty())
    dos_path_ = dos_path;
  return *this;
}

Error& Error::within(std::string context) {
  context_ = std::move(context);
  return *this;
}

Error& Error::advising(std::string advice) {
  advice_ = std::move(advice);
  return *this;
}

Error memory_failure() {
  return Error(ErrorKind::out_of_memory).because("not enough memory");
}

void raise(ErrorKind kind, std::string detail) {
  throw Error(kind, std::move(detail));
}

void raise(const Error& error) {
  throw error;
}

}  // namespace quibol
