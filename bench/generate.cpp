// quibol-bench-generate ROOT PLAYERS [SEED]: lays out an installation of
// PLAYERS players under ROOT (which must not exist) and prints how to run
// QUIBOL on it.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "installation.h"

int main(int argc, char** argv) {
  using namespace quibol::bench;
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s ROOT PLAYERS [SEED]\n", argv[0]);
    return 2;
  }
  try {
    const Layout layout{argv[1]};
    const int players = std::stoi(argv[2]);
    const std::uint64_t seed = argc == 4 ? std::stoull(argv[3]) : 1;
    generate_installation(layout, players, seed);
    std::printf("cd %s && QUIBOL_DRIVE_C=%s quibol /R\n", layout.home().c_str(),
                layout.drive().c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
