#include "host/windows/command_line.h"

#include <memory>
#include <new>

#include <windows.h>
// Only after windows.h, which it needs.
#include <shellapi.h>

#include "host/windows/wide_text.h"

namespace quibol {

namespace {

void append_argument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty())
    line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::wstring command_line_of(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (const std::wstring& argument : arguments)
    append_argument(line, argument);
  return line;
}

std::vector<std::string> dos_arguments_of(const std::wstring& line) {
  int count = 0;
  const std::unique_ptr<wchar_t*, decltype(&::LocalFree)> split(
      ::CommandLineToArgvW(line.c_str(), &count), &::LocalFree);
  // It fails only for want of memory.
  if (!split)
    throw std::bad_alloc();
  std::vector<std::string> arguments;
  for (int n = 1; n < count; ++n)
    arguments.push_back(dos_from_wide(split.get()[n]));
  return arguments;
}

}  // namespace quibol
