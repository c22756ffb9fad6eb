#include "host/failure.h"

namespace quibol {

Error failure(ErrorKind kind, const std::string& action, const std::string& path,
              const std::string& reason) {
  return Error(kind, action + " " + path + ": " + reason)
      .doing(action, HostPath(path))
      .because(reason);
}

[[noreturn]] void fail(ErrorKind kind, const std::string& action, const std::string& path,
                       const std::string& reason) {
  raise(failure(kind, action, path, reason));
}

}  // namespace quibol
