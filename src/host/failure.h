// How every side of the host reports a failure: the kind DOS would have
// reported, what the program was doing to which path, and the reason the
// sysop reads.
#pragma once

#include <string>

#include "base/error.h"

namespace quibol {

// A failure of `action` ("open", "write", ...) on the path, for a reason of
// the program's own or of the system.
Error failure(ErrorKind kind, const std::string& action, const std::string& path,
              const std::string& reason);
// The same, raised.
[[noreturn]] void fail(ErrorKind kind, const std::string& action, const std::string& path,
                       const std::string& reason);

}  // namespace quibol
