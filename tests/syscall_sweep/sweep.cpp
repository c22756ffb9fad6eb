#include "syscall_sweep/sweep.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "faults/endings.h"
#include "support/bulletin_expect.h"
#include "support/posix/memory_directory.h"

namespace quibol::sweep {

namespace fs = std::filesystem;

namespace {

// A run takes a few seconds; this only tells a run that never ends from a
// slow one on a loaded machine.
constexpr std::chrono::milliseconds run_timeout{120000};

const SiteRun next_run = run_of(Site::players_list);

std::string quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "" : " ") + word;
  return text;
}

// quibol runs its interpreter through QUIBOL_COMSPEC, here a script that
// counts the runs in the board's trace/started and starts the run that
// SWEEP_TRACED_RUN names ("each" for every one) under strace with the
// options of SWEEP_STRACE_OPTIONS, its log trace/interpreter-N.log for the
// N-th run, and the plain quibol-cmd otherwise; trace/interpreter-N.args
// keeps the command line. The script's own calls are not traced: strace
// starts with the interpreter. It is written once, before any run: a file
// that is written while another thread starts a process may be held open by
// that process for a moment, and could not be run then.
const std::string& interpreter_script() {
  static const TempTree directory(memory_directory());
  static const std::string path = [] {
    std::string script = R"(#!/bin/sh
set -f
read -r started < "$SWEEP_TRACE/started"
started=$((started + 1))
echo "$started" > "$SWEEP_TRACE/started"
printf '%s\n' "$*" > "$SWEEP_TRACE/interpreter-$started.args"
if [ "$SWEEP_TRACED_RUN" = each ] || [ "$SWEEP_TRACED_RUN" = "$started" ]; then
  exec @STRACE@ -o "$SWEEP_TRACE/interpreter-$started.log" $SWEEP_STRACE_OPTIONS -- @CMD@ "$@"
fi
exec @CMD@ "$@"
)";
    for (const auto& [mark, program] : {std::pair{std::string("@STRACE@"), STRACE_BINARY},
                                        std::pair{std::string("@CMD@"), QUIBOL_CMD_BINARY}}) {
      for (std::size_t at = script.find(mark); at != std::string::npos; at = script.find(mark))
        script.replace(at, mark.size(), quoted(program));
    }
    const std::string file = directory.host("interpreter");
    write_file(file, script);
    fs::permissions(file, fs::perms::owner_all);
    return file;
  }();
  return path;
}

// A board of the operation's site in memory, with a directory trace/ beside
// the home and the drive for the logs.
class Board {
 public:
  explicit Board(Operation operation) : tree_(memory_directory()) {
    build(site_of(operation), tree_, board_seeds());
    fs::create_directory(tree_.root() / "trace");
    write_file(trace("started"), "0\n");
  }

  fs::path trace(const std::string& name) const { return tree_.root() / "trace" / name; }

  // What the programs leave: the home and the drive.
  Snapshot files() const {
    Snapshot files = tree_.files();
    std::erase_if(files, [](const auto& file) {
      return !file.first.starts_with("home/") && !file.first.starts_with("drive/");
    });
    return files;
  }

  // The interpreter's run `run` (each one for -1) goes under strace with
  // the options.
  void trace_interpreter(int run, const std::vector<std::string>& options) {
    traced_run_ = run < 0 ? "each" : std::to_string(run);
    interpreter_options_ = joined(options);
  }

  // quibol with the site's switch and keys, under strace when `log` is
  // given.
  PipedRun run(const SiteRun& what, const std::string& log = {},
               const std::vector<std::string>& options = {}) const {
    const std::vector<std::string> program = {QUIBOL_BINARY, what.switch_text};
    Environment environment = tree_.environment(QUIBOL_CMD_BINARY);
    environment.push_back({"QUIBOL_COMSPEC", interpreter_script()});
    environment.push_back({"SWEEP_TRACE", (tree_.root() / "trace").string()});
    environment.push_back({"SWEEP_TRACED_RUN", traced_run_});
    environment.push_back({"SWEEP_STRACE_OPTIONS", interpreter_options_});
    return run_piped(log.empty() ? program : traced_command(trace(log).string(), options, program),
                     tree_.home().string(), environment, what.keys, run_timeout);
  }

  std::string log(const std::string& name) const { return read_file(trace(name)); }

  // The line with the board's own place taken out of its paths.
  std::string shortened(std::string line) const {
    const std::string root = tree_.root().string() + "/";
    for (std::size_t at = line.find(root); at != std::string::npos; at = line.find(root, at))
      line.erase(at, root.size());
    return line;
  }

 private:
  InstallationTree tree_;
  std::string traced_run_ = "none";
  std::string interpreter_options_;
};

std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// The screen the operation ends on when nothing fails.
std::string done_screen(Operation operation) {
  switch (operation) {
    case Operation::close:
      return plain_screen(11, "Done!");
    case Operation::list:
      return plain_screen(12, endings::list_written);
    case Operation::upgrade:
      return plain_screen(1, "Done!");
  }
  return {};
}

CleanRun make_clean_run(Operation operation) {
  Board board(operation);
  board.trace_interpreter(-1, trace_options());
  CleanRun clean{operation, board.files(), {}, {}};
  const SiteRun what = run_of(site_of(operation));
  const PipedRun run = board.run(what, "quibol.log", trace_options());
  if (run.status != 0 || run.out != done_screen(operation)) {
    throw std::runtime_error(std::string("quibol ") + what.switch_text +
                             " without faults ended with status " + std::to_string(run.status) +
                             " on:\n" + run.out + "\nstandard error:\n" + run.err);
  }
  clean.after = board.files();
  clean.processes.push_back(
      {0, std::string("quibol ") + what.switch_text,
       own_calls(board.log("quibol.log"), fs::canonical(QUIBOL_BINARY).string())});
  for (int n = 1; fs::exists(board.trace("interpreter-" + std::to_string(n) + ".log")); ++n) {
    const std::string number = std::to_string(n);
    clean.processes.push_back({n,
                               "quibol-cmd run " + number + " (" +
                                   first_line(board.log("interpreter-" + number + ".args")) + ")",
                               own_calls(board.log("interpreter-" + number + ".log"),
                                         fs::canonical(QUIBOL_CMD_BINARY).string())});
  }
  for (TracedProcess& process : clean.processes) {
    process.alone = !starts_processes(process.own);
    for (TracedCall& call : process.own)
      call.line = board.shortened(call.line);
  }
  return clean;
}

// --- The invariants -------------------------------------------------------

Snapshot without(Snapshot snapshot, const std::string& name) {
  snapshot.erase(key_of(name));
  return snapshot;
}

// The moment of each close in the history made one: it is the close's own.
Snapshot without_close_times(Snapshot snapshot) {
  const auto history = snapshot.find(key_of("QUIBOL.HIS"));
  if (history != snapshot.end())
    history->second = with_history_times(history->second, "WHEN");
  return snapshot;
}

// The board's files but the lock: that file is the runs' own, which the
// game never opens, and one that a run could not remove is taken away by
// the next run.
Snapshot data_of(const Board& board) {
  return without_close_times(without(board.files(), "~QUIBOL.LCK"));
}

// The board as the unfaulted close leaves it, had it run on the day.
Snapshot closed_on(const CleanRun& clean, const std::string& day) {
  Snapshot after = without_close_times(clean.after);
  std::string& bulletin = after.at(key_of("QUIBOL.BUL"));
  bulletin = with_bulletin_date(bulletin, day);
  return after;
}

class Checks {
 public:
  Checks(const CleanRun& clean, const Case& c, const Board& board, Outcome& outcome)
      : clean_(clean), case_(c), board_(board), outcome_(outcome) {}

  void ending(const std::string& switch_text) {
    const PipedRun& run = outcome_.run;
    if (outcome_.failed_call.empty()) {
      problem("the fault never struck: the run made fewer " + case_.call.syscall +
              " calls than the unfaulted one");
    }
    if (run.status == -1) {
      problem("the run never ended: killed after " + std::to_string(run_timeout.count() / 1000) +
              " seconds");
    } else if (run.status != 0 && run.status != 1) {
      problem("ended with status " + std::to_string(run.status));
    }
    // A reason that was to go through the failed call cannot arrive.
    const bool reason_lost = outcome_.failed_call.starts_with("write(2<");
    if (run.status == 1 && !reason_lost &&
        run.err.find("quibol " + switch_text + ": ") == std::string::npos) {
      problem("ended 1 without a reason on standard error");
    }
  }

  void close(const std::vector<std::string>& days_so_far) {
    std::vector<std::string> days = days_so_far;
    if (outcome_.run.status == 0) {
      const Snapshot now = data_of(board_);
      if (!closed_on_one_of(now, days)) {
        problem("ended 0, but the board is not as the unfaulted close leaves it: " +
                first_difference(closed_on(clean_, days.front()), now));
      }
      return;
    }
    const PipedRun next = board_.run(next_run);
    days.push_back(today_text());
    const Snapshot now = without(data_of(board_), "PLAYERS.LST");
    if (now != clean_.before && !closed_on_one_of(now, days)) {
      problem("once /B had run (status " + std::to_string(next.status) + ", " +
              (next.err.empty() ? std::string("nothing on standard error") : first_line(next.err)) +
              "), the board is neither as before the close (" +
              first_difference(clean_.before, now) + ") nor as after it (" +
              first_difference(closed_on(clean_, days.front()), now) + ")");
    }
  }

  void list() {
    const Snapshot now = data_of(board_);
    const Snapshot others = without(now, "PLAYERS.LST");
    if (others != clean_.before)
      problem("changed a file other than PLAYERS.LST: " + first_difference(clean_.before, others));
    const auto list = now.find(key_of("PLAYERS.LST"));
    if (outcome_.run.status == 0 &&
        (list == now.end() || list->second != clean_.after.at(key_of("PLAYERS.LST")))) {
      problem("ended 0 without the whole list: PLAYERS.LST " +
              (list == now.end() ? std::string("is missing")
                                 : "holds [" + printable(list->second) + "]"));
    }
  }

  void upgrade() {
    const Snapshot now = board_.files();
    std::vector<std::string> old_records;
    for (int seed : board_seeds()) {
      const std::string name = record_name(seed);
      const std::string key = key_of(name);
      const auto found = now.find(key);
      if (found == now.end()) {
        problem(name + " is lost");
      } else if (found->second == clean_.before.at(key)) {
        old_records.push_back(name);
      } else if (found->second != clean_.after.at(key)) {
        problem(name + " is torn: [" + printable(found->second) + "]");
      }
    }
    whole(now, "QUIBOL.CFG", "its old content nor its new one");
    const bool rebuilt = index_whole(now);
    if (outcome_.run.status == 0) {
      if (!old_records.empty()) {
        problem("ended 0, but " + std::to_string(old_records.size()) +
                " records are not converted, " + old_records.front() + " the first");
      }
      if (!rebuilt)
        problem("ended 0, but QUIBOL.IDX is not the rebuilt index");
    }
  }

 private:
  void problem(const std::string& text) { outcome_.problems.push_back(text); }

  bool closed_on_one_of(const Snapshot& now, const std::vector<std::string>& days) const {
    return std::any_of(days.begin(), days.end(),
                       [&](const std::string& day) { return now == closed_on(clean_, day); });
  }

  // The index as before the rebuild (the old one, or none once the delete
  // command has run), or rebuilt whole: the rebuild's lines, after the old
  // index's when the delete command failed, whose outcome is not looked at.
  // True when it is rebuilt.
  bool index_whole(const Snapshot& now) {
    const std::string key = key_of("QUIBOL.IDX");
    const auto found = now.find(key);
    if (found == now.end())
      return false;
    const std::string& old_index = clean_.before.at(key);
    const std::string& rebuilt = clean_.after.at(key);
    if (found->second == rebuilt || found->second == old_index + rebuilt)
      return true;
    if (found->second != old_index)
      problem("QUIBOL.IDX is neither as before nor rebuilt whole: [" + printable(found->second) +
              "]");
    return false;
  }

  // The file is its old content or its new one; true for the new one.
  bool whole(const Snapshot& now, const std::string& name, const std::string& neither) {
    const std::string key = key_of(name);
    const auto found = now.find(key);
    if (found != now.end() && found->second == clean_.after.at(key))
      return true;
    if (found == now.end()) {
      problem(name + " is missing");
    } else if (found->second != clean_.before.at(key)) {
      problem(name + " is neither " + neither + ": [" + printable(found->second) + "]");
    }
    return false;
  }

  const CleanRun& clean_;
  const Case& case_;
  const Board& board_;
  Outcome& outcome_;
};

}  // namespace

const char* name_of(Operation operation) {
  switch (operation) {
    case Operation::close:
      return "close";
    case Operation::list:
      return "list";
    case Operation::upgrade:
      return "upgrade";
  }
  return "";
}

Site site_of(Operation operation) {
  switch (operation) {
    case Operation::close:
      return Site::period_close;
    case Operation::list:
      return Site::players_list;
    case Operation::upgrade:
      return Site::upgrade;
  }
  return Site::period_close;
}

const std::vector<int>& board_seeds() {
  static const std::vector<int> seeds = [] {
    std::vector<int> made;
    for (int n = 0; n < 40; ++n)
      made.push_back(10001 + 37 * n);
    return made;
  }();
  return seeds;
}

const CleanRun& clean_run(Operation operation) {
  static std::mutex lock;
  static std::map<Operation, CleanRun> runs;
  const std::lock_guard<std::mutex> hold(lock);
  auto found = runs.find(operation);
  if (found == runs.end())
    found = runs.emplace(operation, make_clean_run(operation)).first;
  return found->second;
}

std::vector<Case> cases_of(const CleanRun& clean, const std::vector<std::string>& families,
                           const std::vector<std::string>& errors) {
  std::vector<Case> cases;
  for (const TracedProcess& process : clean.processes) {
    std::map<std::string, int> made;
    for (const TracedCall& call : process.own) {
      const int own_nth = ++made[call.syscall];
      const bool swept = std::any_of(families.begin(), families.end(), [&](const std::string& f) {
        const auto& syscalls = family(f).syscalls;
        return std::find(syscalls.begin(), syscalls.end(), call.syscall) != syscalls.end();
      });
      if (!swept)
        continue;
      for (const std::string& error : errors)
        cases.push_back({clean.operation, &process, call, own_nth, error});
    }
  }
  return cases;
}

Outcome run_case(const CleanRun& clean, const Case& c) {
  Board board(c.operation);
  const SiteRun what = run_of(site_of(c.operation));
  const std::vector<std::string> options =
      fault_options(c.call.syscall, c.call.nth, c.error, c.process->alone);
  std::vector<std::string> days = {today_text()};
  Outcome outcome;
  std::string log;
  if (c.process->interpreter_run == 0) {
    log = "quibol.log";
    outcome.run = board.run(what, log, options);
  } else {
    board.trace_interpreter(c.process->interpreter_run, options);
    log = "interpreter-" + std::to_string(c.process->interpreter_run) + ".log";
    outcome.run = board.run(what);
  }
  days.push_back(today_text());
  outcome.failed_call = board.shortened(injected_call(board.log(log)));

  Checks checks(clean, c, board, outcome);
  checks.ending(what.switch_text);
  if (outcome.run.status == -1)
    return outcome;
  switch (c.operation) {
    case Operation::close:
      checks.close(days);
      break;
    case Operation::list:
      checks.list();
      break;
    case Operation::upgrade:
      checks.upgrade();
      break;
  }
  return outcome;
}

std::string describe(const Case& c, const Outcome& outcome) {
  std::ostringstream text;
  text << c.process->label << ": " << c.call.syscall << " #" << c.own_nth
       << " of its own fails with " << c.error << " (strace when=" << c.call.nth << ")\n";
  text << "  the call: "
       << (outcome.failed_call.empty() ? "(never made) " + c.call.line : outcome.failed_call)
       << "\n";
  text << "  status " << outcome.run.status << ", standard error:";
  if (outcome.run.err.empty())
    text << " (nothing)";
  std::istringstream err(outcome.run.err);
  int shown = 0;
  for (std::string line; std::getline(err, line) && shown < 6; ++shown)
    text << "\n    " << line;
  text << "\n";
  for (const std::string& problem : outcome.problems)
    text << "  - " << problem << "\n";
  return text.str();
}

}  // namespace quibol::sweep
