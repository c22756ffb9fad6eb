// The period close as one transaction over the data directory, and the lock
// that keeps a second run away from a close that is still under way.
//
// A close is staged: every record it resets, the winner's award, QUIBOL.BUL
// and QUIBOL.HIS go to staged files beside their targets, named
// ~QUIBOL-<token>-<number> after a token no one can guess ahead and their
// order, which are nobody's files until the commit. The commit makes every
// staged file durable in one batch, together with a journal that names the
// target of each number, and renames the journal to ~QUIBOL.JNL: once that
// rename is durable the close has happened, whatever comes next. Every
// staged file is then renamed over its target and the journal removed, each
// step made durable.
//
// The journal, in CR LF lines:
//   QUIBOL CLOSE
//   <token>
//   WINNER or NO WINNER
//   1 <target>          one line for each staged file, in the order staged;
//   2 <target>          a target staged twice takes the later content
//   END <number of staged files>
//
// A run that finds the journal finishes those renames; staged files found
// without a journal are removed. So after a crash at any moment the data
// directory is, once the next run has recovered it, either as it was before
// the close or as the whole close leaves it. Staging takes room on the disk
// for every record at once.
//
// Every run that reads QUIBOL.CFG (/R, /U, /B) locks ~QUIBOL.LCK in the data
// directory for the rest of the run, before it recovers anything: a run that
// finds it locked changes nothing. The lock file goes with the run that held
// it, or with the next run after a run that was killed: only where it was
// left behind, or where a journal is, can anything of a close be left, so only
// then does a run read through the whole directory to finish or discard
// it. The Wildcat home, where a stopped /N or /U may have left a
// replacement of QUIBOL.CFG, holds few files: every such run clears it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.h"
#include "host/file_system.h"
#include "run/services.h"
#include "textio/board_paths.h"
#include "textio/text.h"
#include "textio/text_files.h"

namespace quibol {

// What the run found of a close that an earlier run did not end.
enum class InterruptedClose {
  none,
  finished,   // its commit was durable: this run made it whole
  discarded,  // it had not committed: its staged files are gone
};

// The data directory of a run that reads QUIBOL.CFG, locked for the run.
class DataDirectory {
 public:
  // Locks the data directory, then finishes or discards an interrupted
  // close. Raises when another run holds the lock or the recovery fails;
  // nothing more has changed then. A data directory that does not exist has
  // nothing to lock or recover.
  DataDirectory(FileSystem& fs, const BoardPaths& board);

  InterruptedClose interrupted() const { return interrupted_; }
  // Whether the close this run finished had a winner.
  bool finished_with_winner() const { return finished_with_winner_; }
  // Files were left that the next run must finish or remove: the lock file
  // stays.
  void leave_for_next_run() {
    if (lock_)
      lock_->keep_file();
  }

 private:
  HostPath host_;
  std::unique_ptr<HostLock> lock_;
  InterruptedClose interrupted_ = InterruptedClose::none;
  bool finished_with_winner_ = false;
};

// The journal of a committed close in the host directory, as a run that
// recovers the directory reads it: hands `visit` the host name of each of
// the close's staged files and the name it takes, in the order the run
// renames them, and returns whether there is such a journal (a file of
// that name that is no journal is none). Only reads; raises where the file
// cannot be read, as such a run then does.
using StagedVisit = std::function<void(const std::string& staged, const std::string& target)>;
bool visit_committed_close(FileSystem& fs, const HostPath& directory, const StagedVisit& visit);

// The run's data directory, locked and recovered; a close it finished or discarded is written
// on the report.
DataDirectory open_data_directory(Services& run, const BoardPaths& board);

class CloseTransaction;

// The new content of one file of the close: its lines wait in memory until
// finish() writes them whole, in one system write, to a staged file beside
// the target, which the commit puts in the target's place.
class StagedFile final : public TextInMemory {
 public:
  // Writes the staged file, with the target's owner and permission bits,
  // and adds it to the files the commit makes durable. A failure removes it
  // again: the close can then no longer be whole.
  void finish();
  const NamedPath& target() const { return target_; }
  // The last bytes, two at most, of what a file staged to append to keeps
  // of its target: empty when it keeps nothing.
  const std::string& kept_tail() const { return kept_tail_; }

 private:
  friend class CloseTransaction;
  StagedFile(CloseTransaction& close, NamedPath target, std::optional<FileOwner> target_owner,
             bool keeps_target);

  CloseTransaction& close_;
  NamedPath target_;
  std::optional<FileOwner> target_owner_;
  bool keeps_target_;  // the staged file starts with the target's bytes
  std::string kept_tail_;
};

class CloseTransaction {
 public:
  CloseTransaction(FileSystem& fs, TextFiles& files, DataDirectory& data, const BoardPaths& board);
  // A close that was not committed is abandoned.
  ~CloseTransaction();
  CloseTransaction(const CloseTransaction&) = delete;
  CloseTransaction& operator=(const CloseTransaction&) = delete;

  // The new content of a file of the data directory. The target is refused
  // exactly as a file opened for writing would refuse it, before anything
  // is made; the same target may be staged again (an id listed twice), and
  // the later content takes its place after the earlier.
  StagedFile stage(const NamedPath& target);
  // The same for a file the close appends to: the staged file starts with
  // what the target holds when it is finished (nothing, for a target not
  // there yet), copied a block at a time, and the text written follows.
  StagedFile stage_append(const NamedPath& target);

  // Makes every staged file durable and commits the close, then puts each
  // staged file in place. A failure before the commit leaves the directory
  // as it was (once abandon has run); after it, the close stays committed
  // and the next run finishes it.
  void commit(bool winner);
  // Removes the staged files: nothing of the close remains. Never raises; a
  // file it could not remove is removed by the next run.
  void abandon();

 private:
  friend class StagedFile;
  StagedFile staged(const NamedPath& target, bool keeps_target);
  void put_aside(StagedFile& file);

  FileSystem& fs_;
  TextFiles& files_;
  DataDirectory& data_;
  const BoardPaths& board_;
  std::string token_;
  std::unique_ptr<SyncBatch> batch_;
  // Each staged file, by its number, and the name it takes: the lines of
  // the journal that the commit writes.
  std::uint64_t staged_files_ = 0;
  std::string journal_entries_;
  std::vector<OwnerNotKept> owners_not_kept_;
  std::optional<HostPath> journal_draft_;
  bool committed_ = false;
  bool abandoned_ = false;
};

}  // namespace quibol
