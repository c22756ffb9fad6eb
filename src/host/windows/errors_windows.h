// The one place that turns a Windows error code into the kind of failure the
// DOS service would have reported, and into the reason the sysop reads.
#pragma once

#include <string>

#include "base/error.h"
#include "host/failure.h"

namespace quibol {

// The kind DOS reports for the error of a call. Windows itself tells a
// missing file from a missing directory.
ErrorKind kind_of(unsigned long error);

// The system's reason for a failure, as the sysop is shown it.
std::string system_reason(unsigned long error, ErrorKind kind);

[[noreturn]] void raise_system_error(unsigned long error, const std::string& path,
                                     const char* action);

}  // namespace quibol
