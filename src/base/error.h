// The one error type of the program. Every failing file, directory, command,
// console or text operation raises it; the stage-coded handler of the shell
// decides what happens next. Nothing ever returns an error code.
#pragma once

#include <exception>
#include <string>

#include "base/paths.h"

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

// Besides its kind, a failure keeps what the sysop is shown of it when a run
// ends on it: what was being done ("open", "write", ...), to which file (the
// DOS name the program gave it and the host path it maps to), why in the
// system's own words, and in what part of the operation.
class Error : public std::exception {
 public:
  explicit Error(ErrorKind kind, std::string detail = {});
  ErrorKind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }
  const char* what() const noexcept override { return what_.c_str(); }

  const std::string& action() const { return action_; }
  const HostPath& host_path() const { return host_path_; }
  const DosPath& dos_path() const { return dos_path_; }
  const std::string& reason() const { return reason_; }
  const std::string& context() const { return context_; }

  Error& doing(std::string action, HostPath host_path = {});
  Error& because(std::string reason);
  // The DOS name of the file; the first one given stays.
  Error& named(const DosPath& dos_path);
  // The part of the operation it ended, such as "the list stopped at player 23".
  Error& within(std::string context);
  // What the sysop may do about it, such as "run /U to rebuild it".
  Error& advising(std::string advice);
  const std::string& advice() const { return advice_; }

 private:
  ErrorKind kind_;
  std::string detail_;
  std::string what_;
  std::string action_;
  HostPath host_path_;
  DosPath dos_path_;
  std::string reason_;
  std::string context_;
  std::string advice_;
};

// A failed allocation (std::bad_alloc) as the program tells it: a run that
// catches one ends as on any failure of its kind.
Error memory_failure();

[[noreturn]] void raise(ErrorKind kind, std::string detail = {});
[[noreturn]] void raise(const Error& error);

}  // namespace quibol
