#include "host/windows/windows_path.h"

#include <algorithm>
#include <string_view>

#include <windows.h>

#include "host/windows/errors_windows.h"
#include "host/windows/wide_text.h"

namespace quibol {

namespace {

constexpr std::wstring_view literal_prefix = L"\\\\?\\";
constexpr std::wstring_view share_prefix = L"UNC\\";

bool is_drive(std::wstring_view text) {
  return text.size() >= 2 && text[1] == L':' &&
         ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z'));
}

// Takes the first name off `rest`, and the separators after it.
std::wstring_view next_name(std::wstring_view& rest) {
  const std::size_t end = std::min(rest.find(L'\\'), rest.size());
  const std::wstring_view name = rest.substr(0, end);
  rest.remove_prefix(end);
  while (!rest.empty() && rest.front() == L'\\')
    rest.remove_prefix(1);
  return name;
}

// Adds the names of a relative path below `path`, "." and ".." resolved as
// Windows resolves them: ".." of the root is the root.
void descend(WindowsPath& path, std::wstring_view rest) {
  while (!rest.empty() && rest.front() == L'\\')
    rest.remove_prefix(1);
  while (!rest.empty()) {
    const std::wstring_view name = next_name(rest);
    if (name == L"..") {
      if (!path.names.empty())
        path.names.pop_back();
    } else if (name != L".") {
      path.names.emplace_back(name);
    }
  }
}

WindowsPath resolved(std::wstring text);

WindowsPath current_directory() {
  std::wstring directory = filled_by(
      [](wchar_t* buffer, DWORD size) { return ::GetCurrentDirectoryW(size, buffer); }, MAX_PATH);
  if (directory.empty())
    raise_system_error(::GetLastError(), ".", "find the current directory");
  return resolved(std::move(directory));
}

// The current directory of a drive other than the current one is kept by
// Windows itself; GetFullPathNameW tells it for the bare drive, and the
// rest of the path is resolved here as any other.
WindowsPath drive_directory(std::wstring_view drive) {
  const std::wstring bare(drive.substr(0, 2));
  std::wstring directory =
      filled_by([&](wchar_t* buffer,
                    DWORD size) { return ::GetFullPathNameW(bare.c_str(), size, buffer, nullptr); },
                MAX_PATH);
  if (directory.empty())
    raise_system_error(::GetLastError(), dos_from_wide(bare), "find the current directory of");
  return resolved(std::move(directory));
}

// `text` with backslashes only.
WindowsPath resolved(std::wstring text) {
  std::wstring_view rest = text;
  if (rest.starts_with(literal_prefix)) {
    rest.remove_prefix(literal_prefix.size());
    if (rest.starts_with(share_prefix)) {
      // "\\?\UNC\server\share" is the share "\\server\share".
      rest.remove_prefix(share_prefix.size() - 1);
      text = L"\\" + std::wstring(rest);
      rest = text;
    }
  }
  WindowsPath path;
  if (rest.starts_with(L"\\\\")) {
    rest.remove_prefix(2);
    const std::wstring_view server = next_name(rest);
    const std::wstring_view share = next_name(rest);
    path.root = L"\\\\" + std::wstring(server) + L"\\" + std::wstring(share);
  } else if (is_drive(rest)) {
    const bool from_root = rest.size() > 2 && rest[2] == L'\\';
    if (from_root) {
      path.root = std::wstring(rest.substr(0, 2));
    } else {
      path = drive_directory(rest);
    }
    rest.remove_prefix(2);
  } else {
    path = current_directory();
    if (rest.starts_with(L"\\"))
      path.names.clear();
  }
  descend(path, rest);
  return path;
}

}  // namespace

std::wstring WindowsPath::full() const {
  std::wstring text = root;
  for (const std::wstring& name : names)
    text += L"\\" + name;
  if (names.empty())
    text += L"\\";
  return text;
}

std::wstring WindowsPath::long_form() const {
  if (root.starts_with(L"\\\\"))
    return std::wstring(literal_prefix) + std::wstring(share_prefix) + full().substr(2);
  return std::wstring(literal_prefix) + full();
}

WindowsPath WindowsPath::parent() const {
  WindowsPath directory = *this;
  if (!directory.names.empty())
    directory.names.pop_back();
  return directory;
}

std::wstring WindowsPath::name() const {
  return names.empty() ? std::wstring() : names.back();
}

WindowsPath windows_path(const std::string& host_path) {
  std::wstring text = wide_from_dos(host_path);
  for (wchar_t& c : text) {
    if (c == L'/')
      c = L'\\';
  }
  return resolved(std::move(text));
}

}  // namespace quibol
