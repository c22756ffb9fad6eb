// Changes to the environment a program started by a test inherits.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quibol {

// A value to set, or std::nullopt to remove the variable.
struct EnvSetting {
  std::string name;
  std::optional<std::string> value;
};
using Environment = std::vector<EnvSetting>;

}  // namespace quibol
