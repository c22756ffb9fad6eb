// strace as the sweep uses it: the options that trace a program's calls or
// fail one of them, and what its logs tell. STRACE_BINARY names strace.
//
// Each strace traces one program and follows no forks: a fault is meant for
// one process, and strace counts each syscall of each traced process on its
// own, so a fault given to a tracer of several processes would strike each
// of them. An interpreter that quibol runs is traced by a strace of its own.
#pragma once

#include <string>
#include <vector>

namespace quibol::sweep {

// The syscalls whose calls the sweep fails, family by family: on one
// architecture some of the names do not exist, on another others.
struct Family {
  const char* name;
  std::vector<std::string> syscalls;
};
const std::vector<Family>& families();
const Family& family(const std::string& name);

// Every call of every family, and every start of a process, traced with the
// stack it was made from; file descriptors shown with their paths.
std::vector<std::string> trace_options();
// The n-th call of the syscall (counted from the start of the process)
// fails with the error; the calls of that syscall are traced. A process
// that starts no other (`alone`) is followed with seccomp's filter, so that
// the kernel stops it at the calls of that syscall only; strace filters so
// only when it follows forks, and a child it followed would take the fault
// too.
std::vector<std::string> fault_options(const std::string& syscall, int nth,
                                       const std::string& error, bool alone);
// The command that runs the program under strace with the options, its
// log going to `log`.
std::vector<std::string> traced_command(const std::string& log,
                                        const std::vector<std::string>& options,
                                        const std::vector<std::string>& program);

struct TracedCall {
  std::string syscall;
  int nth = 0;       // of the calls of its syscall, from the start of the process
  std::string line;  // as strace logged it
};

// The calls a log of trace_options holds that the program made itself, not
// the dynamic loader before it: those from the first call made with a frame
// of the program's own executable on its stack. The loader opens and reads
// the libraries before it hands over to the program's entry point, so each
// of its calls has frames of the loader alone; from the program's first own
// step every call is the program's, whatever library makes it. Raises
// std::runtime_error when no call shows a frame of the program (strace
// without stack traces, or a program that made none of the calls).
std::vector<TracedCall> own_calls(const std::string& log, const std::string& program);

// Whether the calls start another process.
bool starts_processes(const std::vector<TracedCall>& calls);

// The call strace failed, as a log of fault_options shows it; empty when
// none was failed.
std::string injected_call(const std::string& log);

}  // namespace quibol::sweep
