// What a run meets of the runs before it: the lock, the journal, the staged
// and temporary files, as DataDirectory in ops/close_transaction.cpp finds
// and clears them.
#include <algorithm>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/file_names.h"
#include "check/check_parts.h"
#include "ops/close_transaction.h"

namespace quibol {

namespace {

constexpr const char* every_run_ends =
    "every run of QUIBOL that reads QUIBOL.CFG (/R, /U, /B) ends on it before it changes anything";

// Why a run could not rename a file over this one, where it could not: a
// directory, or a file the system will not let go (immutable, append-only,
// a mount point, a read-only disk). A read-only file is replaced all the
// same.
std::optional<std::string> rename_refusal(CheckContext& context, const HostPath& path) {
  const std::optional<FileStatus> status = context.fs.status(path.text());
  if (!status || status->link || status->type == EntryType::other)
    return std::nullopt;
  if (status->type == EntryType::directory)
    return "a directory";
  if ((status->owner.permissions & 0200) == 0 ||
      (status->owner.user >= 0 && status->owner.user != context.runs_as.user))
    return std::nullopt;
  if (const std::optional<Error> refusal = context.fs.write_refusal(path.text(), nullptr))
    return context.reason_of(*refusal);
  return std::nullopt;
}

// Why a run that clears up could not remove the file, where it could not:
// a read-only file, which the runs never remove, a directory, or a file the
// system will not let go (immutable, append-only, a read-only disk).
std::optional<std::string> removal_refusal(CheckContext& context, const HostPath& path) {
  const std::optional<FileStatus> status = context.fs.status(path.text());
  if (!status || status->link || status->type == EntryType::other)
    return std::nullopt;
  if (status->type == EntryType::directory)
    return "a directory";
  if ((status->owner.permissions & 0200) == 0)
    return "read-only";
  // The directory's own rights are the data directory's finding; of the
  // file, only what binds its owner too (its flags, the disk) keeps it.
  if (status->owner.user >= 0 && status->owner.user != context.runs_as.user)
    return std::nullopt;
  if (const std::optional<Error> refusal = context.fs.write_refusal(path.text(), nullptr))
    return context.reason_of(*refusal);
  return std::nullopt;
}

class LeftoversCheck {
 public:
  LeftoversCheck(CheckContext& context, int config_lines)
      : context_(context), paths_(context.paths), config_lines_(config_lines) {}

  void run() {
    judge_data_directory();
    if (look_at_lock())
      return;
    look_at_journal();
    look_at_leftovers();
    look_at_home();
  }

 private:
  FindingList& findings() { return context_.findings; }

  void judge_data_directory() {
    const std::optional<Error> refusal =
        context_.fs.write_refusal(paths_.host_directory().text(), nullptr);
    if (!refusal)
      return;
    findings().add(FindingKind::close_abandoned, true, [&] {
      return Words{context_.about({paths_.data_directory(), paths_.host_directory()}),
                   context_.reason_of(*refusal) +
                       ": a run cannot make, rename and remove its files there, and /R "
                       "abandons the close before it changes anything",
                   "let the board's user write the data directory"};
    });
  }

  // True where a run holds the lock now: what the directory holds of runs
  // is that run's own.
  bool look_at_lock() {
    if (!context_.holds(FileKind::lock))
      return false;
    const NamedPath lock = paths_.lock();
    const std::optional<FileStatus> status = context_.fs.status(lock.host.text());
    if (!status)
      return false;
    if (!status->link && status->type == EntryType::file &&
        context_.fs.lock_is_held(lock.host.text())) {
      context_.board.run_under_way = true;
      return true;
    }
    stopped_run_ = true;
    findings().add(FindingKind::lock_present, false, [&] {
      return Words{context_.about(lock),
                   "a run of QUIBOL was stopped and left it: the next run (/R, /U or /B) clears "
                   "up after that run first",
                   "nothing: the next run clears up (quibol /B changes nothing else)"};
    });
    judge_lock(lock, *status);
    return false;
  }

  // Every run opens the lock for writing, never through a link, before it
  // takes it.
  void judge_lock(const NamedPath& lock, const FileStatus& status) {
    if (status.link || status.type != EntryType::file) {
      findings().add(FindingKind::refused_file, true, [&] {
        return Words{context_.about(lock),
                     *no_file_of_its_own(status) +
                         ", which no run opens to take the lock: " + every_run_ends,
                     "remove it, if no run of QUIBOL is under way"};
      });
      return;
    }
    if (const std::optional<Error> refusal = context_.files.write_refusal(lock)) {
      findings().add(FindingKind::close_abandoned, true, [&] {
        return Words{
            context_.about(lock),
            context_.reason_of(*refusal) + ": no run can take the lock, and " + every_run_ends,
            "remove it, if no run of QUIBOL is under way"};
      });
    }
  }

  void look_at_journal();
  void journal_of_no_close(const NamedPath& journal);
  void finishing_meets(const std::string& staged, const std::string& target);
  void look_at_leftovers();
  void clearing_up_meets(const std::string& name);
  void look_at_home();
  std::string finish_advice() const;

  CheckContext& context_;
  const BoardPaths& paths_;
  int config_lines_;
  bool stopped_run_ = false;  // the lock of a stopped run is there: the next run clears up
  bool committed_ = false;
  long obstacles_ = 0;                // what keeps the next run from finishing the committed close
  std::vector<std::string> renamed_;  // the staged files a finishing run renames, sorted
};

void LeftoversCheck::look_at_journal() {
  if (!context_.holds(FileKind::journal))
    return;
  const NamedPath journal = paths_.journal();
  if (!context_.fs.status(journal.host.text()))
    return;
  try {
    committed_ = visit_committed_close(context_.fs, paths_.host_directory(),
                                       [&](const std::string& staged, const std::string& target) {
                                         finishing_meets(staged, target);
                                       });
  } catch (const Error& error) {
    findings().add(FindingKind::refused_file, true, [&] {
      return Words{context_.about(journal), context_.reason_of(error) + ": " + every_run_ends,
                   "remove it, if no run of QUIBOL is under way"};
    });
    return;
  }
  if (!committed_) {
    journal_of_no_close(journal);
    return;
  }
  std::sort(renamed_.begin(), renamed_.end());
  findings().add(FindingKind::interrupted_close, true, [&] {
    return Words{context_.about(journal),
                 "a period close was committed by a run that was stopped: the next run (/R, /U or "
                 "/B) finishes it first, and the next /R then closes nothing more",
                 finish_advice()};
  });
  if (const std::optional<std::string> why = removal_refusal(context_, journal.host)) {
    ++obstacles_;
    findings().add(FindingKind::close_abandoned, true, [&] {
      return Words{context_.about(journal),
                   *why + ": the run that finishes the close cannot remove the journal, and " +
                       every_run_ends,
                   "make it a file the board's user may remove"};
    });
  }
}

// A file of the journal's name that holds no committed close: a run that
// clears up removes it; else the next close's commit renames its journal
// over it.
void LeftoversCheck::journal_of_no_close(const NamedPath& journal) {
  const bool clears_up = stopped_run_;
  const std::optional<std::string> why =
      clears_up ? removal_refusal(context_, journal.host) : rename_refusal(context_, journal.host);
  findings().add(FindingKind::leftover, false, [&] {
    return Words{
        context_.about(journal),
        std::string("it is named as the journal of a close but is none: the runs take no "
                    "notice of it, and ") +
            (clears_up ? "the next run removes it as it clears up" : "the next close replaces it"),
        "remove it, if no run of QUIBOL is under way"};
  });
  if (why) {
    findings().add(FindingKind::close_abandoned, true, [&] {
      return Words{context_.about(journal),
                   *why + (clears_up ? ": the next run cannot remove it as it clears up, and " +
                                         std::string(every_run_ends)
                                   : ": the commit of the next close cannot put its journal "
                                     "there, and /R abandons the close"),
                   "remove it, if no run of QUIBOL is under way"};
    });
  }
}

// A staged file of the committed close and its target: the finishing run
// renames the one over the other, unless the staged file is gone, which
// means that a run before it did.
void LeftoversCheck::finishing_meets(const std::string& staged, const std::string& target) {
  renamed_.push_back(staged);
  if (!context_.fs.status((paths_.host_directory() / staged).text()))
    return;
  const HostPath target_path = paths_.host_directory() / target;
  const std::optional<std::string> why = rename_refusal(context_, target_path);
  if (!why)
    return;
  ++obstacles_;
  findings().add(FindingKind::close_abandoned, true, [&] {
    return Words{context_.about_data_file(target),
                 *why +
                     ": the run that finishes the committed close cannot put its new content "
                     "in place, and " +
                     every_run_ends,
                 "make it a file that can be replaced, then run quibol /B"};
  });
}

// The staged and temporary files of runs before: removed by the next run
// where it clears up after a stopped one, and then every one of them must
// go, or that run ends.
void LeftoversCheck::look_at_leftovers() {
  const bool clears_up = stopped_run_ || committed_;
  long staged = 0;
  for (std::size_t n = 0; n < context_.names.size(); ++n) {
    const std::string& name = context_.names[n];
    const FileKind kind = context_.kinds[n];
    if (!is_leftover(kind) ||
        (committed_ && std::binary_search(renamed_.begin(), renamed_.end(), name)))
      continue;
    if (clears_up)
      clearing_up_meets(name);
    if (kind == FileKind::staged) {
      ++staged;
      continue;
    }
    findings().add(FindingKind::leftover, false, [&] {
      return Words{context_.about_data_file(name), "a run that was stopped left it behind",
                   clears_up ? "nothing: the next run (/R, /U or /B) removes it as it clears up"
                           : "remove it, if no run of QUIBOL is under way: the runs clear up only "
                             "after a run that left its lock"};
    });
  }
  if (staged == 0)
    return;
  findings().add(FindingKind::staged_leftovers, false, [&] {
    return Words{context_.about({paths_.data_directory(), paths_.host_directory()}),
                 std::to_string(staged) + " staged file" + (staged == 1 ? "" : "s") +
                     " of a period close that never committed",
                 clears_up ? "nothing: the next run (/R, /U or /B) removes them as it clears up"
                         : "remove them (~QUIBOL-*-*), if no run of QUIBOL is under way: the runs "
                           "clear up only after a run that left its lock"};
  });
}

void LeftoversCheck::clearing_up_meets(const std::string& name) {
  const std::optional<std::string> why = removal_refusal(context_, paths_.host_directory() / name);
  if (!why)
    return;
  ++obstacles_;
  findings().add(FindingKind::close_abandoned, true, [&] {
    return Words{context_.about_data_file(name),
                 *why +
                     ": the next run, which clears up after a stopped one, cannot remove it, "
                     "and " +
                     every_run_ends,
                 "remove it by hand, if no run of QUIBOL is under way"};
  });
}

// What a stopped /N or /U left of its replacement of QUIBOL.CFG: every run
// that reads QUIBOL.CFG removes it, where it can.
void LeftoversCheck::look_at_home() {
  const HostPath& home = paths_.home();
  const std::optional<Error> home_refusal = context_.fs.write_refusal(home.text(), nullptr);
  context_.fs.list(home.text(), Listing::names, [&](const DirEntry& entry) {
    if (!is_leftover(parse_file_name(entry.name).kind))
      return;
    const HostPath path = home / entry.name;
    std::optional<std::string> why =
        home_refusal ? std::optional<std::string>(context_.reason_of(*home_refusal))
                     : removal_refusal(context_, path);
    findings().add(FindingKind::leftover, false, [&] {
      return Words{context_.about({DosPath(dos_spelling_of(entry.name)), path}),
                   "a run that was stopped left it behind in the Wildcat home",
                   why ? "remove it by hand: no run can (" + *why + ")"
                       : std::string("nothing: the next run (/R, /U or /B) removes it")};
    });
  });
}

std::string LeftoversCheck::finish_advice() const {
  const std::string mended = obstacles_ > 0 ? "once what keeps it is mended (below), " : "";
  if (config_lines_ >= 6)
    return mended + "run quibol /B before the nodes come back up: it finishes the close first";
  if (config_lines_ >= 3) {
    return mended + upgrade_changes +
           ", and it finishes the close first: run quibol /U, or give QUIBOL.CFG its 6 value "
           "lines again and run quibol /B";
  }
  return mended + "give QUIBOL.CFG its 6 value lines again (it has " +
         std::to_string(config_lines_) + "), then run quibol /B: it finishes the close first";
}

}  // namespace

void check_run_leftovers(CheckContext& context, int config_lines) {
  LeftoversCheck(context, config_lines).run();
}

}  // namespace quibol
