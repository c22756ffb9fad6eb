// A stand-in for the command interpreter: writes what it was started with
// to the file that RECORD_ARGS_FILE names, one item a line: whether its
// standard input held anything ("input: none" or "input: some"), then each
// argument.
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

int main(int argc, char** argv) {
  const char* record = std::getenv("RECORD_ARGS_FILE");
  if (record == nullptr)
    return 2;
  std::FILE* out = std::fopen(record, "wb");
  if (out == nullptr)
    return 3;
  char byte = 0;
  std::fprintf(out, "input: %s\n", ::read(STDIN_FILENO, &byte, 1) > 0 ? "some" : "none");
  for (int i = 1; i < argc; ++i)
    std::fprintf(out, "%s\n", argv[i]);
  return std::fclose(out) == 0 ? 0 : 4;
}
