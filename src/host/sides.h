// What each side of the host (posix/, windows/) makes, and the part every
// host shares then puts around it (host/files.cpp, host/process.cpp).
#pragma once

#include <memory>

#include "host/file_system.h"
#include "host/process.h"

namespace quibol {

std::unique_ptr<FileSystem> make_system_file_system();
std::unique_ptr<ProcessEnvironment> make_system_process_environment();

}  // namespace quibol
