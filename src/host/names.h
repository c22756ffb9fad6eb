// The one check of a name before any side of the host hands it to the
// system.
#pragma once

#include <string>
#include <string_view>

namespace quibol {

// Raises bad_file_name ("invalid name") for a path that holds a NUL: the
// system takes a name as far as its first NUL, so "QUIBOL.IDX\0.DAT" would
// reach QUIBOL.IDX itself.
void check_name(std::string_view action, const std::string& path);

}  // namespace quibol
