// Setting the time of a file or directory that a test lays out, by the
// host path the program's file system takes (code page 437 bytes on
// Windows), so that listings of it are known ahead.
#pragma once

#include <chrono>
#include <string>

namespace quibol {

void set_modified(const std::string& host_path, std::chrono::sys_seconds moment);

}  // namespace quibol
