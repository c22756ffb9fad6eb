#include "host/process.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "host/sides.h"
#include "host/windows/command_line.h"
#include "host/windows/errors_windows.h"
#include "host/windows/wide_text.h"

namespace quibol {

namespace {

// The directory of the running program, with its last backslash.
std::wstring own_directory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : handle_(handle) {}
  ~HandleCloser() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE)
      ::CloseHandle(handle_);
  }
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;

 private:
  HANDLE handle_;
};

class WindowsEnvironment : public ProcessEnvironment {
 public:
  // Windows files keep no owner the program judges by.
  Identity running_identity() override { return {}; }
  Identity identity_of_owner_of(const std::string&) override { return {}; }
  // Windows files have no owner the program tells (FileOwner::user is -1).
  std::string user_name(std::int64_t user) override { return std::to_string(user); }
  std::string drive_root(char letter) override { return std::string(1, letter) + ":/"; }

  std::optional<std::string> variable(const std::string& name) override {
    const std::wstring wide_name = wide_from_dos(name);
    // An empty value and a missing variable both give 0; only the error
    // tells them apart.
    const std::wstring value = filled_by(
        [&](wchar_t* buffer, DWORD size) {
          ::SetLastError(ERROR_SUCCESS);
          return ::GetEnvironmentVariableW(wide_name.c_str(), buffer, size);
        },
        64);
    if (value.empty() && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND)
      return std::nullopt;
    return dos_from_wide(value);
  }

  // Windows's COMSPEC names its own shell, whose DIR the index rebuild
  // cannot read: the interpreter that understands what the program hands it
  // stands beside the program.
  std::string default_interpreter() override {
    return dos_from_wide(own_directory() + L"quibol-cmd.exe");
  }

  int run_program(const std::string& program, const std::vector<std::string>& args) override {
    const std::wstring wide_program = wide_from_dos(program);
    const DWORD attributes = ::GetFileAttributesW(wide_program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
      raise_system_error(::GetLastError(), program, "run");
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      fail(ErrorKind::access_denied, "run", program, "a directory");

    std::vector<std::wstring> arguments = {wide_program};
    for (const std::string& arg : args)
      arguments.push_back(wide_from_dos(arg));
    std::wstring line = command_line_of(arguments);

    // Keys typed ahead belong to the program, not to the child: its input
    // is the null device; its output and errors go where the program's go.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE nothing = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         &inheritable, OPEN_EXISTING, 0, nullptr);
    const HandleCloser close_nothing(nothing);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    for (const HANDLE stream : {startup.hStdOutput, startup.hStdError}) {
      if (stream != nullptr && stream != INVALID_HANDLE_VALUE)
        ::SetHandleInformation(stream, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(wide_program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          nullptr, &startup, &child)) {
      const DWORD error = ::GetLastError();
      const ErrorKind kind = error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY
                                 ? ErrorKind::out_of_memory
                             : error == ERROR_BAD_EXE_FORMAT ? ErrorKind::access_denied
                                                             : kind_of(error);
      fail(kind, "run", program, system_reason(error, kind));
    }
    const HandleCloser close_thread(child.hThread);
    const HandleCloser close_process(child.hProcess);
    ::WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    if (!::GetExitCodeProcess(child.hProcess, &status))
      raise_system_error(::GetLastError(), program, "wait for");
    return static_cast<int>(status);
  }
};

}  // namespace

std::unique_ptr<ProcessEnvironment> make_system_process_environment() {
  return std::make_unique<WindowsEnvironment>();
}

const char* default_interpreter_in_words() {
  return "quibol-cmd.exe beside quibol.exe";
}

void become_owner_of(const std::string&) {
  // Windows has no superuser whose identity the program would give up.
}

std::vector<std::string> program_arguments(int, char**) {
  return dos_arguments_of(::GetCommandLineW());
}

void use_binary_standard_streams() {
  for (FILE* stream : {stdin, stdout, stderr})
    ::_setmode(::_fileno(stream), _O_BINARY);
}

void outlive_closed_outputs() {
  // A write to a pipe whose reader has gone only fails on Windows: no
  // signal ends the program.
}

}  // namespace quibol
