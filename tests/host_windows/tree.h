// A fresh directory under the temporary directory of Windows, removed with
// everything in it when the object goes, and symbolic links in it.
//
// Wine shows the links of the Unix side, and makes none itself: its
// CreateSymbolicLinkW says it did and leaves nothing. Under wine the Unix
// programs make the links and remove the tree; wine starts them but cannot
// wait for them, so what they make is waited for.
#pragma once

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>

#include <windows.h>

#include <gtest/gtest.h>

#include "host/windows/wide_text.h"

namespace quibol {

inline bool under_wine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Starts a program of the Unix side in `directory`, with arguments that
// need no quotes but for spaces.
inline void start_unix_program(const std::wstring& directory,
                               std::initializer_list<std::wstring> arguments) {
  std::wstring command;
  for (const std::wstring& argument : arguments)
    command += (command.empty() ? L"\"" : L" \"") + argument + L"\"";
  const std::wstring program = L"Z:\\bin\\" + *arguments.begin();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               directory.c_str(), &startup, &process))
      << "cannot start " << utf8_from_wide(program);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
}

class Tree {
 public:
  Tree() {
    wchar_t temporary[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
    parent_.assign(temporary, length);
    while (!parent_.empty() && parent_.back() == L'\\')
      parent_.pop_back();
    name_ = L"quibol-host-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(++made_);
    root_ = parent_ + L"\\" + name_;
    if (!::CreateDirectoryW(root_.c_str(), nullptr))
      ADD_FAILURE() << "no temporary directory " << utf8_from_wide(root_);
  }
  ~Tree() {
    if (under_wine()) {
      start_unix_program(parent_, {L"rm", L"-rf", name_});
    } else {
      std::error_code ignored;
      std::filesystem::remove_all(std::filesystem::path(L"\\\\?\\" + root_), ignored);
    }
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // The host path of the tree, and of a name below it, in code page 437.
  std::string path() const { return dos_from_wide(root_); }
  std::string at(const std::string& relative) const { return path() + "\\" + relative; }
  // The same as Windows names it without the literal form.
  std::wstring wide_at(const std::string& relative) const {
    return root_ + L"\\" + wide_from_dos(relative);
  }

  // Files made and read by Windows itself, through the literal form.
  void make_file(const std::string& relative, const std::string& contents = {}) const {
    const HANDLE file = ::CreateFileW(literal(relative).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot make " << relative;
    DWORD written = 0;
    ::WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    ::CloseHandle(file);
    ASSERT_EQ(written, contents.size()) << relative;
  }
  // What the file holds; "(none)" when there is no such file.
  std::string contents(const std::string& relative) const {
    const HANDLE file = ::CreateFileW(literal(relative).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      return "(none)";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
      bytes.append(buffer, got);
    ::CloseHandle(file);
    return bytes;
  }
  std::wstring literal(const std::string& relative) const { return L"\\\\?\\" + wide_at(relative); }

  // A link named `link` to `target`, both names in the tree's top directory.
  void make_link(const std::string& target, const std::string& link) const {
    const std::wstring link_path = literal(link);
    if (under_wine()) {
      start_unix_program(root_, {L"ln", L"-s", wide_from_dos(target), wide_from_dos(link)});
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (::GetFileAttributesW(link_path.c_str()) == INVALID_FILE_ATTRIBUTES &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    } else {
      const DWORD attributes = ::GetFileAttributesW(wide_at(target).c_str());
      const DWORD directory =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
              ? SYMBOLIC_LINK_FLAG_DIRECTORY
              : 0;
      ::CreateSymbolicLinkW(link_path.c_str(), wide_from_dos(target).c_str(),
                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | directory);
    }
    ASSERT_NE(::GetFileAttributesW(link_path.c_str()), INVALID_FILE_ATTRIBUTES)
        << "no link " << link << " (Windows makes them in developer mode only)";
  }

 private:
  static inline int made_ = 0;
  std::wstring parent_;
  std::wstring name_;
  std::wstring root_;
};

}  // namespace quibol
