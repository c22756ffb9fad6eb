// The one place that turns a POSIX error number into the kind of failure the
// DOS service would have reported, and into the reason the sysop reads.
#pragma once

#include <string>

#include "base/error.h"
#include "host/failure.h"

namespace quibol {

// The directory a path names its last component in.
std::string parent_of(const std::string& path);

// The kind DOS reports for a failure of the system call, for a call that
// names `path`. A missing name is a missing file when its directory exists
// and a missing path otherwise.
ErrorKind kind_of(int error, const std::string& path);

// The system's reason for a failure, as the sysop is shown it.
std::string system_reason(int error, ErrorKind kind);

[[noreturn]] void raise_errno(int error, const std::string& path, const char* action);

}  // namespace quibol
