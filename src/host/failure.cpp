#include "host/failure.h"

namespace quibol {

[[noreturn]] void fail(ErrorKind kind, const std::string& action, const std::string& path,
                       const std::string& reason) {
  raise(Error(kind, action + " " + path + ": " + reason).doing(action, path).because(reason));
}

}  // namespace quibol
