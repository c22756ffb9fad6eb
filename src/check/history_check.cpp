// QUIBOL.HIS as the close appends to it (ops/history.h): the next close
// opens it for writing and copies it into its staged file, so a file it
// cannot open so, or read, abandons the close; a line that is no close's
// is only a finding.
#include <deque>

#include "check/check_parts.h"
#include "ops/history.h"

namespace quibol {

// Reads to the end whatever `kept` is: the count and the last close cover the whole file, and
// `kept` bounds only the closes in `shown`. With 0, `shown` stays empty. A read error is not
// caught here and goes to the caller.
HistoryRead history_of(InputFile& file, std::size_t kept,
                       const std::function<void(long line)>& no_close) {
  HistoryRead read;
  read.present = true;
  std::deque<ClosedPeriod> last;
  const Text header = history_header();
  for (long number = 1; !file.at_end(); ++number) {
    const WholeLine line = file.read_whole_line();
    if (number == 1 && line.text + "\r\n" == header)
      continue;
    std::optional<ClosedPeriod> closed;
    // A line over the limit is not parsed, so `closed` stays empty and the line is reported by its
    // number.
    if (!line.over_limit)
      closed = parse_history_line(line.text);
    if (!closed) {
      no_close(number);
      continue;
    }
    ++read.closes;
    // This copy must come before the move below, which may leave `closed` without its texts.
    read.last = *closed;
    if (kept > 0) {
      last.push_back(std::move(*closed));
      // With `kept` 2 and closes A, B, C, pushing C makes three and A is dropped: `shown` is B, C,
      // oldest first, while `closes` is 3.
      if (last.size() > kept)
        last.pop_front();
    }
  }
  read.shown.assign(last.begin(), last.end());
  return read;
}

namespace {

constexpr const char* abandons = ": /R cannot append its line to it, and abandons the close";

void read_lines(CheckContext& context, const NamedPath& path, InputFile& file, std::size_t kept) {
  try {
    // Assigned only once the whole file is read: after an error midway, the history keeps just its
    // `present` mark, though findings on earlier lines stay.
    context.board.history = history_of(file, kept, [&](long line) {
      context.findings.add(FindingKind::history_line, false, [&] {
        Subject subject = context.about(path);
        subject.line = line;
        return Words{subject,
                     "it is no close's line: the history of closes leaves it out, and a close "
                     "appends its own after it all the same",
                     "mend it or take it out"};
      });
    });
  } catch (const Error& error) {
    context.findings.add(FindingKind::close_abandoned, true, [&] {
      return Words{context.about(path), context.reason_of(error) + abandons,
                   "mend the disk, or put a copy of QUIBOL.HIS back"};
    });
  }
}

}  // namespace

void read_history(CheckContext& context, std::size_t kept) {
  if (!context.holds(FileKind::history))
    return;
  const NamedPath path = context.paths.history();
  const std::optional<FileStatus> status = context.fs.status(path.host.text());
  if (!status)
    return;
  // Set before the checks below, so a file that is refused or cannot be opened still counts as
  // present.
  context.board.history.present = true;
  if (status->link || status->type != EntryType::file) {
    context.findings.add(FindingKind::refused_file, true, [&] {
      return Words{context.about(path), *no_file_of_its_own(*status) + abandons,
                   "make it a file of its own, or remove it: the next close begins a new one"};
    });
    return;
  }
  std::optional<InputFile> file;
  try {
    file.emplace(context.files.open_input(path));
  } catch (const Error& error) {
    context.findings.add(FindingKind::close_abandoned, true, [&] {
      return Words{context.about(path), context.reason_of(error) + abandons,
                   "let the board's user read and write it"};
    });
    return;
  }
  // No return here: a file that can be read but not written still has its closes read and its
  // lines judged.
  if (const std::optional<Error> refusal = context.files.write_refusal(path, &*file)) {
    context.findings.add(FindingKind::close_abandoned, true, [&] {
      return Words{context.about(path), context.reason_of(*refusal) + abandons,
                   "let the board's user write it"};
    });
  }
  read_lines(context, path, *file, kept);
}

}  // namespace quibol
