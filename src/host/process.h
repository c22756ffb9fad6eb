// The process and what surrounds it: its environment variables, the
// command interpreter and the child processes it runs, the identity it runs
// as, and its standard streams.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/file_system.h"

namespace quibol {

// What the screen does around a child process, as the operation that runs
// it hands it in: brought up to date before the child runs, drawn afresh and
// the cursor put back after it, however the run ends.
struct AroundChild {
  std::function<void()> before;
  std::function<void()> after;
};

// The owner of the home as the user database has him.
struct Account {
  std::int64_t group = -1;           // the primary group of his entry
  std::vector<std::int64_t> groups;  // every group he is in, as a login gives them
};

// The identity a run takes: its user, its group and its supplementary groups.
struct Identity {
  std::int64_t user = -1;
  std::int64_t group = -1;
  std::vector<std::int64_t> groups;
  bool operator==(const Identity&) const = default;
};

class ProcessEnvironment {
 public:
  virtual ~ProcessEnvironment() = default;

  virtual std::optional<std::string> variable(const std::string& name) = 0;
  // The program that stands for the DOS COMSPEC when QUIBOL_COMSPEC names
  // none: on POSIX the COMSPEC variable (empty when it is not set); on
  // Windows quibol-cmd.exe beside the running program, since COMSPEC there
  // names the system's own shell, whose DIR the index rebuild cannot read.
  virtual std::string default_interpreter() = 0;
  // Starts the program with the arguments and the program's own environment,
  // input from nowhere, and waits for it. Returns its exit status; 128 plus
  // the signal's number for one a signal ended. A program whose name holds a
  // NUL is refused as the file system refuses it.
  virtual int run_program(const std::string& program, const std::vector<std::string>& args) = 0;

  // Who this run is, as permission bits judge it: its effective user and
  // groups. On a host whose files have no owners the user is -1.
  virtual Identity running_identity() = 0;
  // The identity a login of the owner of the directory would have
  // (owner_identity); where he has no group but root, his user and the
  // directory's group, so that what he may do can still be judged.
  virtual Identity identity_of_owner_of(const std::string& directory) = 0;
  // The name of a user in the host's user database; the user's number where
  // the database has no name for it.
  virtual std::string user_name(std::int64_t user) = 0;
  // The host directory of DOS drive `letter` when no QUIBOL_DRIVE_X names
  // one: the root on POSIX, where drive letters mean nothing, and the drive
  // itself on Windows ("C:/").
  virtual std::string drive_root(char letter) = 0;
};

std::unique_ptr<ProcessEnvironment> make_process_environment();

// Where default_interpreter() looks, in words for the sysop to complete
// "the program that QUIBOL_COMSPEC names, or else ...".
const char* default_interpreter_in_words();

// Run as root, the program takes the identity of the owner of the directory
// it runs from (the Wildcat home), as owner_identity makes it, before it
// opens a single file, unless that owner is root. Whatever the board's files
// then lead it to, it can do no more than the board's own user could.
// Raises when the identity cannot be taken.
void become_owner_of(const std::string& directory);

// The identity of `user`, the owner of `home`, as a login gives it: the
// primary group of his account and his own groups; without an account, the
// home's group alone. Never group root, which a home that `chown bbs` left
// still has: it is dropped from the groups, and a primary group root gives
// way to his first other group, then to the home's group. Raises
// access_denied when there is no group but root.
Identity owner_identity(const std::string& home, std::int64_t user,
                        const std::optional<Account>& account, std::int64_t home_group);

// Whether `who` may open a file of this owner and permission bits for
// writing, as the host's files judge it: a file without its owner's write
// bit is read-only to everyone, as DOS has it; then the bits of the user, the
// group or the others (the superuser may write any other file). Access
// control lists are not looked at. A file of a host without owners is judged
// by its read-only attribute alone.
bool may_write(const FileOwner& file, const Identity& who);

// The program's arguments after its own name, in the bytes the program
// takes its text in: code page 437 for quibol's switches and quibol-cmd's
// command, which are DOS text, and the host's own bytes for quibol-view's
// file, a host path, which on Windows is code page 437 as well. POSIX hands a
// program bytes: argv as it is. Windows hands it UTF-16, which the C
// runtime's argv has put through the ANSI code page, where the Ä of a
// C:\GÄSTE\ that quibol hands quibol-cmd may become another letter or none:
// the arguments come from the UTF-16 command line, split as the C runtime
// splits it, and a character that code page 437 does not have becomes "?".
std::vector<std::string> program_arguments(int argc, char** argv);

// Standard input, output and error pass every byte as it is: no CR LF or
// Ctrl-Z translation.
void use_binary_standard_streams();

// From now on a write to an output whose reader has gone (a pipe closed at
// its other end, a terminal that went away) fails and what it carried is
// lost; the program goes on and ends as it would have. On POSIX it ignores
// SIGPIPE; the child processes it runs get the signal's default back.
void outlive_closed_outputs();

}  // namespace quibol
