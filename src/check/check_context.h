// What the parts of a check share: the host, the board's names, who the
// runs will be, and the findings as they are made.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/file_names.h"
#include "check/board_check.h"
#include "host/file_system.h"
#include "host/process.h"
#include "textio/board_paths.h"
#include "textio/text_files.h"

namespace quibol {

// What a finding says, made only for a finding that is named.
struct Words {
  Subject subject;
  std::string reason;
  std::string advice;
};

// The findings of a check as it makes them: of each kind the first
// findings_named are kept whole and the rest only counted, so that a board
// of a million faults costs no more memory, and no more words, than one of
// fifty; and whether any of them keeps the next /R from closing the period.
class FindingList {
 public:
  explicit FindingList(BoardCheck& board) : board_(board) {}

  // Counts a finding of the kind; `make` returns its Words, and is called
  // only where the finding is named.
  template <typename Make>
  void add(FindingKind kind, bool stops_close, Make make) {
    if (count(kind, stops_close)) {
      Words words = make();
      name({kind, std::move(words.subject), std::move(words.reason), std::move(words.advice),
            stops_close});
    }
  }
  // Of the findings that stop the close, the first one named; none where
  // none does.
  const Finding* first_stop() const;

 private:
  bool count(FindingKind kind, bool stops_close);
  void name(Finding finding);

  BoardCheck& board_;
};

struct CheckContext {
  FileSystem& fs;
  ProcessEnvironment& processes;
  TextFiles& files;
  const BoardPaths& paths;
  // Whom the runs run as (run as root, the program takes the identity of
  // the home's owner, and so does the check), and the home's owner, whom
  // the game runs as.
  Identity runs_as;
  Identity owner;
  BoardCheck& board;
  FindingList& findings;
  // The data directory's names, in byte order, read once for the whole
  // check, and what each of them is (base/file_names.h).
  const std::vector<std::string>& names;
  const std::vector<FileKind>& kinds;

  // Whether the data directory holds a name of the kind, found as the DOS
  // paths find it: the board's files are looked up only where they are.
  bool holds(FileKind kind) const;

  // What failed and why, in UTF-8, as the run would say it.
  std::string reason_of(const Error& error) const;
  // A file of the board by its DOS path and its host path from the root.
  Subject about(const NamedPath& path) const;
  // A file of the data directory by its host name there.
  Subject about_data_file(const std::string& host_name) const;
  // The player of an index line, and his record.
  Subject about_player(const Text& id, long line) const;
  // Whether a run, and the game, may write the file: what a run that
  // replaces it would meet, and a finding where the home's owner cannot
  // write it; a file of another user is noted.
  void judge_owner(const std::function<Subject()>& subject, const FileOwner& file_owner,
                   const std::optional<Error>& refusal);
};

// What a name is where it is no regular file of its own, as a run that
// will not open it says: "a symbolic link", "a directory", "not a regular
// file"; none for a file.
std::optional<std::string> no_file_of_its_own(const FileStatus& status);

// quibol /U, in the words of what it changes: an advice names it only so.
extern const char* const upgrade_changes;

}  // namespace quibol
