// The one error type of the program. Every failing file, directory, command,
// console or text operation raises it; the stage-coded handler of the shell
// decides what happens next. Nothing ever returns an error code.
#pragma once

#include <exception>
#include <string>

namespace quibol {

enum class ErrorKind {
  file_not_found,
  path_not_found,
  access_denied,
  too_many_files,
  bad_file_name,
  file_already_open,
  bad_file_number,
  bad_file_mode,
  input_past_end,
  disk_full,
  device,
  illegal_argument,
  overflow,
  out_of_memory,
  text_too_long,
};

// A short lower-case name of the kind, for diagnostics and tests.
const char* error_kind_name(ErrorKind kind);

class Error : public std::exception {
 public:
  explicit Error(ErrorKind kind, std::string detail = {});
  ErrorKind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  ErrorKind kind_;
  std::string detail_;
  std::string what_;
};

[[noreturn]] void raise(ErrorKind kind, std::string detail = {});

}  // namespace quibol
