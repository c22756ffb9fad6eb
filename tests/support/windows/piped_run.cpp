// The program on pipes, on Windows: started with CreateProcessW on the
// command line the program's own children get, and its output and errors
// read by a thread each so that neither pipe ever fills.
#include "support/piped_run.h"

#include <cwchar>
#include <map>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <windows.h>

#include "host/windows/command_line.h"
#include "host/windows/wide_text.h"

namespace quibol {

namespace {

class Handle {
 public:
  Handle() = default;
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE* out() { return &handle_; }
  HANDLE get() const { return handle_; }
  void close() {
    if (handle_ != nullptr)
      ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A pipe whose child's end is inherited and whose test's end is not.
struct Pipe {
  enum class ChildEnd { read, write };
  explicit Pipe(ChildEnd end) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!::CreatePipe(read.out(), write.out(), &inheritable, 0))
      throw std::runtime_error("CreatePipe failed");
    ::SetHandleInformation(end == ChildEnd::read ? write.get() : read.get(), HANDLE_FLAG_INHERIT,
                           0);
  }
  Handle read;
  Handle write;
};

// Windows keeps the names of variables apart without regard to case.
struct NameOrder {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
  }
};

// The inherited environment with the settings applied, as the block
// CreateProcessW takes: each "NAME=VALUE" ended by a null, sorted by name,
// and a null after the last.
std::wstring environment_block(const Environment& settings) {
  std::map<std::wstring, std::wstring, NameOrder> variables;
  wchar_t* const inherited = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring text = entry;
    // The current directories of the drives are variables named "=C:".
    const std::size_t equals = text.find(L'=', 1);
    if (equals != std::wstring::npos)
      variables[text.substr(0, equals)] = text;
  }
  ::FreeEnvironmentStringsW(inherited);
  for (const EnvSetting& setting : settings) {
    const std::wstring name = wide_from_dos(setting.name);
    if (setting.value) {
      variables[name] = name + L"=" + wide_from_dos(*setting.value);
    } else {
      variables.erase(name);
    }
  }
  std::wstring block;
  for (const auto& [name, text] : variables) {
    block += text;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

void read_all(HANDLE from, std::string& into) {
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0)
    into.append(buffer, got);
}

void write_all(HANDLE to, std::string_view bytes) {
  DWORD wrote = 0;
  while (!bytes.empty() &&
         ::WriteFile(to, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr)) {
    bytes.remove_prefix(wrote);
  }
}

}  // namespace

PipedRun run_piped(const std::vector<std::string>& argv, const std::string& cwd,
                   const Environment& environment, const std::string& stdin_bytes,
                   std::chrono::milliseconds timeout) {
  if (argv.empty())
    throw std::invalid_argument("no program to run");
  std::vector<std::wstring> arguments;
  for (const std::string& argument : argv)
    arguments.push_back(wide_from_dos(argument));
  std::wstring line = command_line_of(arguments);
  std::wstring block = environment_block(environment);
  const std::wstring directory = wide_from_dos(cwd);

  Pipe in(Pipe::ChildEnd::read);
  Pipe out(Pipe::ChildEnd::write);
  Pipe err(Pipe::ChildEnd::write);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.read.get();
  startup.hStdOutput = out.write.get();
  startup.hStdError = err.write.get();
  PROCESS_INFORMATION child{};
  // Wine, on a loaded machine, now and then fails a start with an internal
  // error that the next try does not meet: such a start is tried again.
  for (int attempt = 1;; ++attempt) {
    if (::CreateProcessW(arguments.front().c_str(), line.data(), nullptr, nullptr, TRUE,
                         CREATE_UNICODE_ENVIRONMENT, block.data(),
                         cwd.empty() ? nullptr : directory.c_str(), &startup, &child))
      break;
    const DWORD error = ::GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == 5)
      throw std::runtime_error("cannot run " + argv.front() + " (error " + std::to_string(error) +
                               ")");
    ::Sleep(100 * attempt);
  }
  ::CloseHandle(child.hThread);
  // Only the child holds its ends now: the pipes end when it does.
  in.read.close();
  out.write.close();
  err.write.close();

  PipedRun run;
  std::thread writer([&] {
    write_all(in.write.get(), stdin_bytes);
    in.write.close();
  });
  std::thread out_reader([&] { read_all(out.read.get(), run.out); });
  std::thread err_reader([&] { read_all(err.read.get(), run.err); });
  const bool ended =
      ::WaitForSingleObject(child.hProcess, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
  if (!ended) {
    ::TerminateProcess(child.hProcess, 1);
    ::WaitForSingleObject(child.hProcess, INFINITE);
  }
  writer.join();
  out_reader.join();
  err_reader.join();
  DWORD status = 0;
  ::GetExitCodeProcess(child.hProcess, &status);
  ::CloseHandle(child.hProcess);
  run.status = ended ? static_cast<int>(status) : -1;
  return run;
}

}  // namespace quibol
