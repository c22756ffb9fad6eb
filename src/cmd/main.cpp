// quibol-cmd: the DOS-compatible command interpreter to name in COMSPEC.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/interpreter.h"
#include "textio/host.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  auto fs = quibol::make_host_file_system();
  return quibol::run_interpreter(*fs, arguments, std::cout, std::cerr);
}
