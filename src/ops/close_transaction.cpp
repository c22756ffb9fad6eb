#include "ops/close_transaction.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "base/error.h"
#include "base/file_names.h"
#include "host/failure.h"

namespace quibol {

namespace {

constexpr const char* journal_title = "QUIBOL CLOSE";
constexpr const char* journal_end = "END ";
// Far longer than any line of a journal: a number, a blank and a file name.
constexpr std::size_t journal_line_limit = 512;

struct Journal {
  std::string token;
  bool winner = false;
};

std::string journal_head(const Journal& journal) {
  return std::string(journal_title) + "\r\n" + journal.token + "\r\n" +
         (journal.winner ? "WINNER" : "NO WINNER") + "\r\n";
}

// The lines of a journal, read a block at a time.
class JournalLines {
 public:
  explicit JournalLines(HostFile& file) : file_(file) {}

  // The next line without its CR LF; none at the end of the file, or for a
  // line that is longer than a journal's or not ended by CR LF.
  std::optional<std::string> next() {
    std::string line;
    for (;;) {
      if (next_ == got_ && !fill())
        return std::nullopt;
      const char c = block_[next_++];
      if (c == '\n')
        break;
      if (line.size() == journal_line_limit)
        return std::nullopt;
      line += c;
    }
    if (line.empty() || line.back() != '\r')
      return std::nullopt;
    line.pop_back();
    return line;
  }

  bool at_end() { return next_ == got_ && !fill(); }

 private:
  bool fill() {
    got_ = file_.read(block_, sizeof block_);
    next_ = 0;
    return got_ > 0;
  }

  HostFile& file_;
  char block_[4096];
  std::size_t got_ = 0;
  std::size_t next_ = 0;
};

// "<number> <target>": a staged file and the name it takes, which must be
// a name in the data directory itself.
std::optional<std::pair<std::uint64_t, std::string>> journal_entry(const std::string& line,
                                                                   std::uint64_t expected) {
  const std::string number = std::to_string(expected);
  if (!line.starts_with(number + " "))
    return std::nullopt;
  std::string target = line.substr(number.size() + 1);
  if (target.empty() || target == "." || target == ".." ||
      target.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
    return std::nullopt;
  return std::pair{expected, std::move(target)};
}

using JournalVisit = std::function<void(std::uint64_t number, const std::string& target)>;

// The committed close the journal names; none for a file that is not one
// whole, as the commit writes it. `visit` is handed each of its staged
// files in the order they were staged; it is only called once the journal
// has been found whole.
std::optional<Journal> scan_journal(FileSystem& fs, const std::string& path,
                                    const JournalVisit* visit) {
  std::unique_ptr<HostFile> file;
  try {
    file = fs.open(path, OpenHow::read);
  } catch (const Error& error) {
    if (error.kind() == ErrorKind::file_not_found)
      return std::nullopt;
    throw;
  }
  JournalLines lines(*file);
  const std::optional<std::string> title = lines.next();
  const std::optional<std::string> token = lines.next();
  const std::optional<std::string> outcome = lines.next();
  if (!title || *title != journal_title || !token || !is_random_token(*token) || !outcome ||
      (*outcome != "WINNER" && *outcome != "NO WINNER"))
    return std::nullopt;
  const Journal journal{*token, *outcome == "WINNER"};
  std::uint64_t files = 0;
  for (;;) {
    const std::optional<std::string> line = lines.next();
    if (!line)
      return std::nullopt;
    if (line->starts_with(journal_end)) {
      if (*line != journal_end + std::to_string(files) || !lines.at_end())
        return std::nullopt;
      break;
    }
    const auto entry = journal_entry(*line, files + 1);
    if (!entry)
      return std::nullopt;
    ++files;
    if (visit)
      (*visit)(entry->first, entry->second);
  }
  return journal;
}

std::optional<Journal> read_journal(FileSystem& fs, const std::string& path) {
  return scan_journal(fs, path, nullptr);
}

// Puts every file staged by the committed close over its target, in the
// order they were staged (a file staged twice takes the later content), and
// removes every other temporary file; then the journal. The renames are
// durable before the journal goes, so a crash in between leaves the close
// for the next run to finish again. True when staged files of a close that
// did not commit were removed.
bool finish_or_discard(FileSystem& fs, const BoardPaths& board,
                       const std::optional<Journal>& committed) {
  const HostPath& directory = board.host_directory();
  bool renamed = false;
  if (committed) {
    const JournalVisit put_in_place = [&](std::uint64_t number, const std::string& target) {
      try {
        fs.rename(board.staged(committed->token, number).text(), (directory / target).text());
        renamed = true;
      } catch (const Error& error) {
        // In place already: a run before this one got that far.
        if (error.kind() != ErrorKind::file_not_found)
          throw;
      }
    };
    scan_journal(fs, board.journal().host.text(), &put_in_place);
  }
  bool discarded = false;
  bool journal_found = false;
  fs.list(directory.text(), Listing::names, [&](const DirEntry& entry) {
    const FileName file = parse_file_name(entry.name);
    if (is_leftover(file.kind)) {
      fs.remove_file((directory / entry.name).text());
      discarded = discarded || (file.kind == FileKind::staged && !committed);
    } else if (file.kind == FileKind::journal) {
      journal_found = true;
    }
  });
  if (renamed)
    sync_directory(fs, directory.text());
  if (journal_found) {
    fs.remove_file(board.journal().host.text());
    sync_directory(fs, directory.text());
  }
  return discarded;
}

// The Wildcat home holds only QUIBOL.CFG of the program's files: what a
// stopped /N or /U left of its replacement is removed by every run, for /N
// takes no lock whose file would show that it was stopped. Nothing of a
// close lies there, so a file that cannot go now waits for the next run.
void clear_home(FileSystem& fs, const HostPath& home) {
  try {
    fs.list(home.text(), Listing::names, [&](const DirEntry& entry) {
      if (is_leftover(parse_file_name(entry.name).kind))
        fs.remove_file((home / entry.name).text());
    });
  } catch (const Error&) {
  }
}

}  // namespace

DataDirectory::DataDirectory(FileSystem& fs, const BoardPaths& board)
    : host_(board.host_directory()) {
  if (type_of(fs, host_.text()) != EntryType::directory)
    return;
  const NamedPath lock = board.lock();
  const bool left_behind = type_of(fs, lock.host.text()) != EntryType::none;
  lock_ = fs.try_lock(lock.host.text());
  if (!lock_) {
    raise(Error(ErrorKind::access_denied, "another run of QUIBOL is using " + host_.text())
              .doing("lock", lock.host)
              .named(board.data_directory() + lock_file_name)
              .because("another run of QUIBOL holds it; run again when that one has ended"));
  }
  clear_home(fs, board.home());
  try {
    const std::optional<Journal> journal = read_journal(fs, board.journal().host.text());
    if (!journal && !left_behind)
      return;
    const bool discarded = finish_or_discard(fs, board, journal);
    if (journal) {
      interrupted_ = InterruptedClose::finished;
      finished_with_winner_ = journal->winner;
    } else if (discarded) {
      interrupted_ = InterruptedClose::discarded;
    }
  } catch (const Error&) {
    // What is left of the close, the next run finishes or discards; a
    // journal shows itself.
    if (left_behind)
      lock_->keep_file();
    throw;
  }
}

bool visit_committed_close(FileSystem& fs, const HostPath& directory, const StagedVisit& visit) {
  const std::string path = (directory / journal_file_name).text();
  const std::optional<Journal> journal = read_journal(fs, path);
  if (!journal)
    return false;
  const JournalVisit each = [&](std::uint64_t number, const std::string& target) {
    visit(staged_file_name(journal->token, number), target);
  };
  scan_journal(fs, path, &each);
  return true;
}

DataDirectory open_data_directory(Services& run, const BoardPaths& board) {
  DataDirectory data(run.fs, board);
  if (data.interrupted() != InterruptedClose::none)
    run.report.recovered_close(data.interrupted() == InterruptedClose::finished);
  return data;
}

// ------------------------------------------------------------- staged files

StagedFile::StagedFile(CloseTransaction& close, NamedPath target,
                       std::optional<FileOwner> target_owner, bool keeps_target)
    : close_(close),
      target_(std::move(target)),
      target_owner_(std::move(target_owner)),
      keeps_target_(keeps_target) {}

void StagedFile::finish() {
  close_.put_aside(*this);
}

CloseTransaction::CloseTransaction(FileSystem& fs, TextFiles& files, DataDirectory& data,
                                   const BoardPaths& board)
    : fs_(fs),
      files_(files),
      data_(data),
      board_(board),
      token_(random_token(fs.random_number())),
      batch_(fs.sync_batch(board.host_directory().text())) {
  // The lock file is on the disk before any staged file: whatever a crash
  // keeps of the close, it keeps the sign that the next run must recover the directory.
  sync_directory(fs_, board.host_directory().text());
}

CloseTransaction::~CloseTransaction() {
  abandon();
}

StagedFile CloseTransaction::stage(const NamedPath& target) {
  return staged(target, false);
}

StagedFile CloseTransaction::stage_append(const NamedPath& target) {
  return staged(target, true);
}

StagedFile CloseTransaction::staged(const NamedPath& target, bool keeps_target) {
  if (target.host.directory() != board_.host_directory()) {
    raise(ErrorKind::illegal_argument,
          target.host.text() + " is not in the data directory " + board_.host_directory().text());
  }
  std::optional<FileOwner> owner;
  std::string kept_tail;
  try {
    // The target is refused as a file opened for writing would refuse it:
    // opened so and closed again at once, without a byte cut.
    const std::unique_ptr<HostFile> file = fs_.open(target.host.text(), OpenHow::modify);
    owner = file->owner();
    if (keeps_target) {
      const std::unique_ptr<HostFile> kept = fs_.open(target.host.text(), OpenHow::read);
      const std::uint64_t size = kept->size();
      kept_tail = read_span(*kept, size < 2 ? 0 : size - 2, 2);
    }
  } catch (Error& error) {
    // A file not there yet is made as new files are.
    if (error.kind() != ErrorKind::file_not_found)
      throw files_.named_failure(error, target.dos);
  }
  StagedFile file(*this, target, owner, keeps_target && owner.has_value());
  file.kept_tail_ = kept_tail;
  return file;
}

void CloseTransaction::put_aside(StagedFile& file) {
  const NamedPath& target = file.target_;
  const std::uint64_t number = ++staged_files_;
  journal_entries_ += std::to_string(number) + " " + target.host.name() + "\r\n";
  const HostPath staged = board_.staged(token_, number);
  try {
    const std::unique_ptr<HostFile> written = fs_.open(staged.text(), OpenHow::create_new);
    const auto write = [&](const std::string& bytes) {
      if (written->write(bytes.data(), bytes.size()) != bytes.size())
        raise(failure(ErrorKind::disk_full, "write", staged.text(), "the disk is full"));
    };
    if (file.keeps_target_) {
      const std::unique_ptr<HostFile> kept = fs_.open(target.host.text(), OpenHow::read);
      copy_span(*kept, 0, kept->size(), write);
    }
    write(file.bytes());
    if (file.target_owner_ && !written->set_owner(*file.target_owner_))
      owners_not_kept_.push_back({target.dos, file.target_owner_->user});
    batch_->add(*written);
  } catch (Error& error) {
    error.named(target.dos);
    try {
      fs_.remove_file(staged.text());
    } catch (const Error&) {
      // The next run removes it with the other staged files.
    }
    throw;
  }
}

void CloseTransaction::commit(bool winner) {
  journal_draft_ = board_.temporary(fs_.random_number());
  {
    const Journal journal{token_, winner};
    const std::string text = journal_head(journal) + journal_entries_ + journal_end +
                             std::to_string(staged_files_) + "\r\n";
    const auto file = fs_.open(journal_draft_->text(), OpenHow::create_new);
    // A disk that takes less than the whole journal is full.
    if (file->write(text.data(), text.size()) != text.size())
      raise(failure(ErrorKind::disk_full, "write", journal_draft_->text(), "the disk is full"));
    batch_->add(*file);
  }
  const std::string directory = board_.host_directory().text();
  batch_->sync();
  fs_.rename(journal_draft_->text(), board_.journal().host.text());
  committed_ = true;
  // The staged files took their targets' places: what they could not keep
  // of their owners is lost for good.
  for (const OwnerNotKept& lost : owners_not_kept_)
    files_.note_owner_not_kept(lost);
  sync_directory(fs_, directory);
  finish_or_discard(fs_, board_, Journal{token_, winner});
}

void CloseTransaction::abandon() {
  if (committed_ || abandoned_)
    return;
  abandoned_ = true;
  bool left = false;
  const auto remove = [&](const std::string& path) {
    try {
      fs_.remove_file(path);
    } catch (const Error& error) {
      left = left || error.kind() != ErrorKind::file_not_found;
    }
  };
  if (journal_draft_)
    remove(journal_draft_->text());
  for (std::uint64_t number = 1; number <= staged_files_; ++number)
    remove(board_.staged(token_, number).text());
  // What could not be removed now, the next run removes.
  if (left)
    data_.leave_for_next_run();
}

}  // namespace quibol
