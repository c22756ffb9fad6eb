#include "syscall_sweep/trace.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>

namespace quibol::sweep {

namespace {

// A line of the log that stands for a call: the syscall's name and "(".
std::string syscall_of(const std::string& line) {
  std::size_t end = 0;
  while (end < line.size() &&
         (std::islower(static_cast<unsigned char>(line[end])) ||
          std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == '_')) {
    ++end;
  }
  return end > 0 && end < line.size() && line[end] == '(' ? line.substr(0, end) : std::string();
}

// A frame of a stack trace: " > /path/of/module(symbol+0x12) [0x1234]".
std::string module_of(const std::string& frame) {
  const std::string mark = " > ";
  if (!frame.starts_with(mark))
    return {};
  const std::size_t end = frame.find_first_of("( ", mark.size());
  return frame.substr(mark.size(), end == std::string::npos ? end : end - mark.size());
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

const std::vector<std::string> process_starts = {"clone", "clone3", "fork", "vfork"};

}  // namespace

const std::vector<Family>& families() {
  static const std::vector<Family> all = {
      {"read", {"read"}},
      {"write", {"write"}},
      {"open", {"open", "openat"}},
      {"sync", {"fsync", "fdatasync", "syncfs"}},
      {"rename", {"rename", "renameat", "renameat2"}},
      {"unlink", {"unlink", "unlinkat"}},
      {"directory", {"getdents64"}},
  };
  return all;
}

const Family& family(const std::string& name) {
  for (const Family& f : families()) {
    if (f.name == name)
      return f;
  }
  throw std::invalid_argument("no family of syscalls " + name);
}

std::vector<std::string> trace_options() {
  std::string set;
  for (const Family& f : families()) {
    for (const std::string& syscall : f.syscalls)
      set += (set.empty() ? "?" : ",?") + syscall;
  }
  for (const std::string& syscall : process_starts)
    set += ",?" + syscall;
  return {"-q", "-y", "-k", "-e", "trace=" + set};
}

std::vector<std::string> fault_options(const std::string& syscall, int nth,
                                       const std::string& error, bool alone) {
  std::vector<std::string> options = {
      "-q", "-y",
      "-e", "trace=" + syscall,
      "-e", "inject=" + syscall + ":error=" + error + ":when=" + std::to_string(nth)};
  if (alone)
    options.insert(options.end(), {"-f", "--seccomp-bpf"});
  return options;
}

bool starts_processes(const std::vector<TracedCall>& calls) {
  return std::any_of(calls.begin(), calls.end(), [](const TracedCall& call) {
    return std::find(process_starts.begin(), process_starts.end(), call.syscall) !=
           process_starts.end();
  });
}

std::vector<std::string> traced_command(const std::string& log,
                                        const std::vector<std::string>& options,
                                        const std::vector<std::string>& program) {
  std::vector<std::string> command = {STRACE_BINARY, "-o", log};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back("--");
  command.insert(command.end(), program.begin(), program.end());
  return command;
}

std::vector<TracedCall> own_calls(const std::string& log, const std::string& program) {
  std::vector<TracedCall> calls;
  std::map<std::string, int> made;
  bool own = false;
  for (const std::string& line : lines_of(log)) {
    const std::string syscall = syscall_of(line);
    if (!syscall.empty()) {
      calls.push_back({syscall, ++made[syscall], line});
      continue;
    }
    // The frames stand under the line of their call.
    if (!own && !calls.empty() && module_of(line) == program) {
      own = true;
      calls.erase(calls.begin(), calls.end() - 1);
    }
  }
  if (!own) {
    throw std::runtime_error("no call in the trace was made from " + program +
                             ": strace shows no stacks, or the program made none of the calls");
  }
  return calls;
}

std::string injected_call(const std::string& log) {
  for (const std::string& line : lines_of(log)) {
    if (!line.ends_with("(INJECTED)"))
      continue;
    // Following forks, strace puts the process id first.
    const std::size_t call = line.find_first_not_of("0123456789 ");
    return std::isdigit(static_cast<unsigned char>(line.front())) ? line.substr(call) : line;
  }
  return {};
}

}  // namespace quibol::sweep
