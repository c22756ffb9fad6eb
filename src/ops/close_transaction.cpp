#include "ops/close_transaction.h"

#include <algorithm>

#include "base/error.h"
#include "base/file_names.h"

namespace quibol {

namespace {

constexpr const char* journal_title = "QUIBOL CLOSE";
// Far more than a journal holds.
constexpr std::size_t journal_limit = 256;

struct Journal {
  std::string token;
  bool winner = false;
};

std::string journal_text(const Journal& journal) {
  return std::string(journal_title) + "\r\n" + journal.token + "\r\n" +
         (journal.winner ? "WINNER" : "NO WINNER") + "\r\n";
}

// The committed close the journal names; none without a journal, or for a
// file there that is not one.
std::optional<Journal> read_journal(FileSystem& fs, const std::string& path) {
  std::unique_ptr<HostFile> file;
  try {
    file = fs.open(path, OpenHow::read);
  } catch (const Error& error) {
    if (error.kind() == ErrorKind::file_not_found)
      return std::nullopt;
    throw;
  }
  std::string text(journal_limit, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const std::size_t n = file->read(text.data() + got, text.size() - got);
    if (n == 0)
      break;
    got += n;
  }
  text.resize(got);
  for (const bool winner : {true, false}) {
    const std::size_t start = std::string_view(journal_title).size() + 2;
    Journal journal{text.size() > start ? text.substr(start, token_length) : "", winner};
    if (is_random_token(journal.token) && text == journal_text(journal))
      return journal;
  }
  return std::nullopt;
}

// Puts every file staged by the committed close over its target and removes
// every other temporary file; then the journal. The renames are durable
// before the journal goes, so a crash in between leaves the close for the
// next run to finish again. True when staged files of a close that did not
// commit were removed.
bool settle(FileSystem& fs, const std::string& directory,
            const std::optional<std::string>& committed) {
  bool renamed = false;
  bool discarded = false;
  bool journal_found = false;
  fs.visit_names(directory, [&](const std::string& name) {
    const FileName file = parse_file_name(name);
    if (committed && file.kind == FileKind::staged && file.token == *committed) {
      fs.rename(directory + name, directory + file.target);
      renamed = true;
    } else if (is_leftover(file.kind)) {
      fs.remove_file(directory + name);
      discarded = discarded || file.kind == FileKind::staged;
    } else if (file.kind == FileKind::journal) {
      journal_found = true;
    }
  });
  if (renamed)
    fs.sync_directory(directory);
  if (journal_found) {
    fs.remove_file(directory + journal_file_name);
    fs.sync_directory(directory);
  }
  return discarded;
}

// The Wildcat home holds only QUIBOL.CFG of the program's files: what a
// stopped /N or /U left of its replacement goes with the data directory's
// leftovers. Nothing of a close lies there, so a file that cannot go now
// waits for the next run that clears up.
void clear_home(FileSystem& fs, const std::string& home) {
  try {
    fs.visit_names(home, [&](const std::string& name) {
      if (is_leftover(parse_file_name(name).kind))
        fs.remove_file(home + name);
    });
  } catch (const Error&) {
  }
}

}  // namespace

DataDirectory::DataDirectory(FileSystem& fs, const Files& files, const Text& data_directory)
    : host_(directory_of(files.host_path(join(data_directory, index_file_name)))) {
  if (fs.type_of(host_) != EntryType::directory)
    return;
  const std::string lock_path = host_ + lock_file_name;
  const bool left_behind = fs.type_of(lock_path) != EntryType::none;
  lock_ = fs.try_lock(lock_path);
  if (!lock_) {
    raise(Error(ErrorKind::access_denied, "another run of QUIBOL is using " + host_)
              .doing("lock", lock_path)
              .named(join(data_directory, lock_file_name))
              .because("another run of QUIBOL holds it; run again when that one has ended"));
  }
  try {
    const std::optional<Journal> journal = read_journal(fs, host_ + journal_file_name);
    if (!journal && !left_behind)
      return;
    const bool discarded =
        settle(fs, host_, journal ? std::optional(journal->token) : std::nullopt);
    clear_home(fs, directory_of(files.host_path(config_file_name)));
    if (journal) {
      interrupted_ = InterruptedClose::finished;
      finished_with_winner_ = journal->winner;
    } else if (discarded) {
      interrupted_ = InterruptedClose::discarded;
    }
  } catch (const Error&) {
    // What is left to settle, the next run settles; a journal shows itself.
    if (left_behind)
      lock_->keep_file();
    throw;
  }
}

bool holds_committed_close(FileSystem& fs, const std::string& directory) {
  return read_journal(fs, directory + journal_file_name).has_value();
}

DataDirectory open_data_directory(Program& program, const Text& data_directory) {
  DataDirectory data(program.fs, program.files, data_directory);
  if (data.interrupted() != InterruptedClose::none)
    program.report.settled_close(data.interrupted() == InterruptedClose::finished);
  return data;
}

CloseTransaction::CloseTransaction(FileSystem& fs, Files& files, DataDirectory& directory)
    : fs_(fs),
      files_(files),
      data_(directory),
      directory_(directory.host()),
      token_(random_token(fs.random_number())),
      batch_(fs.sync_batch(directory_)) {
  // The lock file is on the disk before any staged file: whatever a crash
  // keeps of the close, it keeps the sign that the next run must look.
  fs_.sync_directory(directory_);
  files_.stage_writes(this);
}

CloseTransaction::~CloseTransaction() {
  files_.stage_writes(nullptr);
  abandon();
}

std::string CloseTransaction::staged_path(const std::string& target) {
  if (directory_of(target) != directory_)
    raise(ErrorKind::illegal_argument, target + " is not in the data directory " + directory_);
  return directory_ + staged_file_name(token_, target.substr(directory_.size()));
}

void CloseTransaction::add(HostFile& staged) {
  batch_->add(staged);
}

void CloseTransaction::commit(bool winner) {
  journal_draft_ = directory_ + temporary_file_name(fs_.random_number());
  {
    const std::string text = journal_text({token_, winner});
    const auto journal = fs_.open(*journal_draft_, OpenHow::create_new);
    if (journal->write(text.data(), text.size()) != text.size())
      raise(ErrorKind::disk_full, *journal_draft_);
    batch_->add(*journal);
  }
  batch_->sync();
  fs_.rename(*journal_draft_, directory_ + journal_file_name);
  committed_ = true;
  fs_.sync_directory(directory_);
  settle(fs_, directory_, token_);
}

void CloseTransaction::abandon() {
  if (committed_ || abandoned_)
    return;
  abandoned_ = true;
  files_.stage_writes(nullptr);
  files_.forget_owners_not_kept();
  bool left = false;
  const auto remove = [&](const std::string& path) {
    try {
      fs_.remove_file(path);
    } catch (const Error& error) {
      left = left || error.kind() != ErrorKind::file_not_found;
    }
  };
  if (journal_draft_)
    remove(*journal_draft_);
  try {
    fs_.visit_names(directory_, [&](const std::string& name) {
      const FileName file = parse_file_name(name);
      if (file.kind == FileKind::staged && file.token == token_)
        remove(directory_ + name);
    });
  } catch (const Error&) {
    left = true;
  }
  // What could not be removed now, the next run removes.
  if (left)
    data_.leave_for_next_run();
}

}  // namespace quibol
