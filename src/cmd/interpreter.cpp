#include "cmd/interpreter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/upper_case.h"
#include "textio/dos_names.h"
#include "textio/dos_path.h"
#include "textio/text_files.h"

namespace quibol {

namespace {

// ---------------------------------------------------------------- commands

struct Command {
  enum class Kind { dir, del, if_exist };
  Kind kind = Kind::dir;
  std::string path;                  // the directory, pattern or file named
  std::string redirect;              // DIR: the file that > or >> names
  bool append = false;               // DIR: >> rather than >
  bool negate = false;               // IF NOT EXIST
  std::unique_ptr<Command> guarded;  // IF: the command it runs
};

// A refusal carries its whole message; nothing of it has been run.
[[noreturn]] void refuse(const std::string& message) {
  raise(ErrorKind::illegal_argument, message);
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// As the Windows interpreter reads a command: a double quote starts a quoted
// part that runs to the next one, or to the end of the command when none
// follows. A blank or a redirection inside it is part of a name; the quotes
// themselves are not. Every scan starts between words, outside quotes.

// Where the first of `characters` stands outside quotes; npos when nowhere.
std::size_t find_unquoted(std::string_view text, std::string_view characters) {
  bool quoted = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '"') {
      quoted = !quoted;
    } else if (!quoted && characters.find(text[at]) != std::string_view::npos) {
      return at;
    }
  }
  return std::string_view::npos;
}

// The next word, its quotes taken out (a quoted word may be empty); none
// when only blanks are left.
std::optional<std::string> next_word(std::string_view& rest) {
  while (!rest.empty() && is_blank(rest.front()))
    rest.remove_prefix(1);
  if (rest.empty())
    return std::nullopt;
  std::string word;
  bool quoted = false;
  std::size_t end = 0;
  for (; end < rest.size() && (quoted || !is_blank(rest[end])); ++end) {
    if (rest[end] == '"') {
      quoted = !quoted;
    } else {
      word += rest[end];
    }
  }
  rest.remove_prefix(end);
  return word;
}

// The next word, empty when none is left.
std::string next_name(std::string_view& rest) {
  return next_word(rest).value_or("");
}

// The single name a command takes; an empty one ("") is no name.
std::string only_name(std::string_view text, const char* missing) {
  const std::optional<std::string> name = next_word(text);
  if (!name || name->empty())
    refuse(missing);
  if (const std::optional<std::string> more = next_word(text))
    refuse("Too many parameters - " + *more);
  return *name;
}

std::unique_ptr<Command> parse(std::string_view text);

std::unique_ptr<Command> parse_if(std::string_view rest) {
  auto command = std::make_unique<Command>();
  command->kind = Command::Kind::if_exist;
  std::string word = to_upper(next_name(rest));
  if (word == "NOT") {
    command->negate = true;
    word = to_upper(next_name(rest));
  }
  if (word != "EXIST")
    refuse("Only IF [NOT] EXIST <file> <command> is understood");
  command->path = next_name(rest);
  if (command->path.empty())
    refuse("Syntax error - IF EXIST needs a file and a command");
  command->guarded = parse(rest);
  return command;
}

std::unique_ptr<Command> parse_dir(std::string_view rest) {
  auto command = std::make_unique<Command>();
  command->kind = Command::Kind::dir;
  const std::size_t arrow = find_unquoted(rest, ">");
  command->path = only_name(rest.substr(0, arrow), "DIR needs the directory to list");
  if (arrow == std::string_view::npos)
    return command;

  std::string_view target = rest.substr(arrow + 1);
  if (!target.empty() && target.front() == '>') {
    command->append = true;
    target.remove_prefix(1);
  }
  if (find_unquoted(target, ">") != std::string_view::npos)
    refuse("Only one redirection is understood");
  command->redirect = only_name(target, "The redirection needs a file name");
  return command;
}

std::unique_ptr<Command> parse_del(std::string_view rest) {
  if (find_unquoted(rest, ">") != std::string_view::npos)
    refuse("DEL takes no redirection");
  auto command = std::make_unique<Command>();
  command->kind = Command::Kind::del;
  command->path = only_name(rest, "Required parameter missing");
  return command;
}

std::unique_ptr<Command> parse(std::string_view text) {
  const std::string verb = to_upper(next_name(text));
  if (verb.empty())
    refuse("No command given");
  if (verb == "IF")
    return parse_if(text);
  if (verb == "DIR")
    return parse_dir(text);
  if (verb == "DEL" || verb == "ERASE")
    return parse_del(text);
  refuse("Bad command or file name - " + verb);
}

// "/C" and the command, as one argument or more.
std::string command_text(const std::vector<std::string>& arguments) {
  if (arguments.empty())
    refuse(interpreter_usage);
  const std::string& first = arguments.front();
  std::string text;
  if (to_upper(first) == "/C") {
    // The command follows in the next arguments.
  } else if (first.size() > 2 && to_upper(first.substr(0, 2)) == "/C" && is_blank(first[2])) {
    text = first.substr(3);
  } else {
    refuse(interpreter_usage);
  }
  for (std::size_t n = 1; n < arguments.size(); ++n) {
    if (!text.empty())
      text += ' ';
    text += arguments[n];
  }
  return text;
}

// ---------------------------------------------------------- listing layout

std::string right_aligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string with_commas(std::uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string text;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0)
      text += ',';
    text += digits[at];
  }
  return text;
}

// MM-DD-YY, two blanks, and the time as hh:mm with "a" or "p", in local time.
std::string time_stamp(const LocalTime& local) {
  const int hour = local.hour % 12 == 0 ? 12 : local.hour % 12;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%02d  %2d:%02d%c", local.date.month, local.date.day,
                local.date.year % 100, hour, local.minute, local.hour < 12 ? 'a' : 'p');
  return stamp;
}

// Name in columns 1-8, extension in 10-12, "<DIR>" in 14-18 or the size
// ending in column 26, the date in 28-35 and the time ending in column 43.
std::string entry_line(const ShortName& name, bool directory, std::uint64_t size,
                       const LocalTime& modified) {
  const std::string size_field =
      directory ? padded("<DIR>", 13) : right_aligned(with_commas(size), 13);
  return padded(name.name, 8) + " " + padded(name.ext, 3) + " " + size_field + " " +
         time_stamp(modified) + "\r\n";
}

// ------------------------------------------------------------- the runner

class Interpreter {
 public:
  Interpreter(FileSystem& fs, ProcessEnvironment& processes, Clock& clock, std::ostream& out)
      : fs_(fs), paths_(fs, processes), clock_(clock), out_(out) {}

  void run(const Command& command) {
    switch (command.kind) {
      case Command::Kind::if_exist:
        if (exists(command.path) != command.negate)
          run(*command.guarded);
        return;
      case Command::Kind::dir:
        return dir(command);
      case Command::Kind::del:
        return del(command.path);
    }
  }

 private:
  // An ordinary file, as DOS's IF EXIST finds it; with wildcards, any file of
  // that directory that matches.
  bool exists(const std::string& file) {
    const DosPaths::Split split = DosPaths::split_last(file);
    if (!has_wildcard(split.name))
      return type_of(fs_, paths_.to_host(file)) == EntryType::file;
    const std::string directory = split.directory.empty() ? "." : paths_.to_host(split.directory);
    if (type_of(fs_, directory) != EntryType::directory)
      return false;
    const std::vector<DirEntry> entries = entries_of(fs_, directory);
    return std::any_of(entries.begin(), entries.end(), [&](const DirEntry& entry) {
      return entry.type == EntryType::file && !is_hidden(entry.name) &&
             dos_name_matches(split.name, entry.name);
    });
  }

  void del(const std::string& pattern) {
    std::string target = pattern;
    if (!has_wildcard(pattern) && type_of(fs_, paths_.to_host(pattern)) == EntryType::directory) {
      if (!is_separator(target.back()))
        target += '\\';
      target += "*.*";
    }
    TextFiles(fs_, paths_).delete_files(DosPath(target));
  }

  void dir(const Command& command) {
    // As on DOS, the file that > names exists before the directory is read.
    std::unique_ptr<HostFile> target;
    if (!command.redirect.empty()) {
      target = fs_.open(paths_.to_host(to_upper(command.redirect)),
                        command.append ? OpenHow::update : OpenHow::write);
      if (command.append)
        target->seek(target->size());
    }
    bool found = true;
    const std::string listing = directory_listing(command.path, found);
    if (target) {
      if (target->write(listing.data(), listing.size()) != listing.size()) {
        raise(ErrorKind::disk_full, command.redirect);
      }
    } else if (!(out_ << listing << std::flush)) {
      // The listing is what the command is for: one that is lost, even to
      // a reader that has gone, fails it.
      raise(ErrorKind::device, "cannot write the listing to standard output");
    }
    if (!found)
      raise(ErrorKind::file_not_found, command.path);
  }

  std::string directory_listing(const std::string& path, bool& found) {
    std::string shown = to_upper(path);
    std::replace(shown.begin(), shown.end(), '/', '\\');
    const auto is_drive_root = [&] { return shown.size() == 3 && shown[1] == ':'; };
    while (shown.size() > 1 && shown.back() == '\\' && !is_drive_root())
      shown.pop_back();
    if (shown.size() == 2 && shown[1] == ':')
      shown += '\\';
    const bool root = shown == "\\" || is_drive_root();
    const char drive = shown.size() >= 2 && shown[1] == ':' ? shown[0] : 'C';

    std::string text = "\r\n Volume in drive ";
    text += drive;
    text += " has no label\r\n Volume Serial Number is 0000-0000\r\n Directory of " + shown +
            "\r\n\r\n";
    const std::string host = paths_.to_host(path);
    if (type_of(fs_, host) != EntryType::directory) {
      found = false;
      return text + "File not found\r\n";
    }

    std::vector<DirEntry> entries = entries_of(fs_, host);
    const std::map<std::string, ShortName> names = shown_names(entries);
    std::erase_if(entries, [&](const DirEntry& entry) { return !names.contains(entry.name); });
    // Subdirectories before files, each sorted by the name DOS shows.
    std::sort(entries.begin(), entries.end(), [&](const DirEntry& a, const DirEntry& b) {
      const bool a_dir = a.type == EntryType::directory;
      const bool b_dir = b.type == EntryType::directory;
      if (a_dir != b_dir)
        return a_dir;
      return names.at(a.name).text() < names.at(b.name).text();
    });

    std::uint64_t count = 0;
    std::uint64_t bytes = 0;
    if (!root) {
      // DOS writes "." and ".." when it makes the directory, so both carry
      // the directory's own time.
      const std::int64_t made = own_time(host);
      text += entry_line({".", ""}, true, 0, clock_.local_time(made));
      text += entry_line({"..", ""}, true, 0, clock_.local_time(made));
      count += 2;
    }
    for (const DirEntry& entry : entries) {
      const bool directory = entry.type == EntryType::directory;
      text += entry_line(names.at(entry.name), directory, entry.size,
                         clock_.local_time(entry.modified));
      ++count;
      if (!directory)
        bytes += entry.size;
    }
    text += right_aligned(with_commas(count), 9) + " file(s) " +
            right_aligned(with_commas(bytes), 14) + " bytes\r\n";
    text += right_aligned(with_commas(fs_.free_bytes(host)), 28) + " bytes free\r\n";
    return text;
  }

  // The modification time of a directory, from its parent's entries; 0 when
  // the parent cannot tell (the time only decorates the "." lines). A host
  // whose names ignore case finds the directory under any spelling, so the
  // entry is the one spelt so, or else the first spelt alike.
  std::int64_t own_time(const std::string& host) {
    std::string directory = host;
    while (directory.size() > 1 && is_separator(directory.back()))
      directory.pop_back();
    const std::size_t separator = directory.find_last_of("/\\");
    const std::string name =
        separator == std::string::npos ? directory : directory.substr(separator + 1);
    if (name.empty() || name == "." || name == ".." || name.back() == ':')
      return 0;
    std::string parent = separator == std::string::npos ? "." : directory.substr(0, separator + 1);
    try {
      std::optional<std::int64_t> alike;
      for (const DirEntry& entry : entries_of(fs_, parent)) {
        if (entry.name == name)
          return entry.modified;
        if (!alike && same_without_case(entry.name, name))
          alike = entry.modified;
      }
      return alike.value_or(0);
    } catch (const Error&) {
      // An unreadable parent leaves the time unknown.
    }
    return 0;
  }

  FileSystem& fs_;
  DosPaths paths_;
  Clock& clock_;
  std::ostream& out_;
};

std::string message_of(const Error& error) {
  const std::string detail = error.detail().empty() ? "" : " - " + error.detail();
  switch (error.kind()) {
    case ErrorKind::illegal_argument:
      return error.detail();
    case ErrorKind::file_not_found:
      return "File not found" + detail;
    case ErrorKind::path_not_found:
      return "Path not found" + detail;
    case ErrorKind::access_denied:
      return "Access denied" + detail;
    default:
      return error.what();
  }
}

}  // namespace

int run_interpreter(FileSystem& fs, ProcessEnvironment& processes, Clock& clock,
                    const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err) {
  try {
    const std::string text = command_text(arguments);
    if (find_unquoted(text, "|<") != std::string_view::npos) {
      refuse("Pipes and input redirection are not understood");
    }
    const std::unique_ptr<Command> command = parse(text);
    Interpreter(fs, processes, clock, out).run(*command);
    return command_done;
  } catch (const Error& error) {
    err << "quibol-cmd: " << message_of(error) << '\n' << std::flush;
    return command_failed;
  }
}

}  // namespace quibol
