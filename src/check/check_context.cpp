#include "check/check_context.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/file_names.h"
#include "run/report.h"

namespace quibol {

const char* const upgrade_changes =
    "quibol /U asks its questions again and rewrites QUIBOL.CFG with the answers, rebuilds the "
    "index from the records the data directory holds, and resets WINNER.DAT";

std::optional<std::string> no_file_of_its_own(const FileStatus& status) {
  if (status.link)
    return "a symbolic link";
  if (status.type == EntryType::directory)
    return "a directory";
  if (status.type != EntryType::file)
    return "not a regular file";
  return std::nullopt;
}

bool FindingList::count(FindingKind kind, bool stops_close) {
  if (stops_close)
    board_.closes_period = false;
  return ++board_.finding_counts[kind] <= findings_named;
}

void FindingList::name(Finding finding) {
  board_.findings.push_back(std::move(finding));
}

const Finding* FindingList::first_stop() const {
  for (const Finding& finding : board_.findings) {
    if (finding.stops_close)
      return &finding;
  }
  return nullptr;
}

bool CheckContext::holds(FileKind kind) const {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::string CheckContext::reason_of(const Error& error) const {
  return describe_in_utf8(error, files.paths());
}

Subject CheckContext::about(const NamedPath& path) const {
  return {{}, 0, path.dos.text(), fs.full_path(path.host.text())};
}

Subject CheckContext::about_data_file(const std::string& host_name) const {
  const HostPath host = paths.host_directory() / host_name;
  return {{},
          0,
          (paths.data_directory() + dos_spelling_of(host_name)).text(),
          fs.full_path(host.text())};
}

Subject CheckContext::about_player(const Text& id, long line) const {
  Subject subject{id, line, (paths.data_directory() + record_file_name(id)).text(), {}};
  try {
    subject.host = fs.full_path(paths.record(id).host.text());
  } catch (const Error&) {
    // An id that names no file has no host path.
  }
  return subject;
}

void CheckContext::judge_owner(const std::function<Subject()>& subject, const FileOwner& file_owner,
                               const std::optional<Error>& refusal) {
  // Where the check runs as the home's owner, the system's own answer is
  // his; otherwise his identity is judged by the file's bits.
  const bool owner_writes = runs_as == owner ? !refusal : may_write(file_owner, owner);
  if (!owner_writes) {
    findings.add(FindingKind::owner_cannot_write, false, [&] {
      return Words{subject(),
                   "the owner of the Wildcat home cannot write it, so neither can the game",
                   "give it to the board's user (chown) or let him write it (chmod)"};
    });
  } else if (file_owner.user >= 0 && file_owner.user != owner.user &&
             ++board.other_owner_count <= findings_named) {
    const Subject about = subject();
    const Text name =
        about.id.empty() ? DosPaths::split_last(about.file).name : record_file_name(about.id);
    board.other_owners.push_back({name, processes.user_name(file_owner.user)});
  }
}

}  // namespace quibol
