#include "players/listing.h"

#include <functional>
#include <map>
#include <optional>

#include "base/cp437.h"
#include "base/upper_case.h"

#include "base/error.h"
#include "base/file_names.h"
#include "players/player_index.h"
#include "textio/command.h"
#include "textio/dos_names.h"

namespace quibol {

namespace {

constexpr int mark_row = 11;
constexpr int mark_column = 32;
constexpr std::size_t id_width = 8;
constexpr const char* full_block = "\xDB";

// A cut command would name another directory or file, so it is not run at
// all. Returns the interpreter's status.
int run_whole(ProcessEnvironment& processes, const RebuildScreen& screen, const Text& command) {
  if (command.size() > max_command_length) {
    raise(ErrorKind::illegal_argument, "command longer than the interpreter takes: " + command);
  }
  return run_command(processes, command, screen.around_child);
}

// A path of the data directory as the commands give it: in double quotes
// when the data directory holds a blank.
Text command_path(const DosPath& data_directory, const DosPath& path) {
  if (data_directory.text().find(' ') == Text::npos)
    return path.text();
  return join(join("\"", path.text()), "\"");
}

bool names_a_player(const Text& line) {
  return !line.empty() && line[0] >= '1' && line[0] <= '9';
}

// The name field of a listing entry: columns 1 to 8, up to the first blank.
Text id_of(const Text& line) {
  const Text field = line.substr(0, id_width);
  return field.substr(0, field.find(' '));
}

}  // namespace

Text delete_index_command(const DosPath& data_directory) {
  const Text index = command_path(data_directory, data_directory + index_file_name);
  return join(join(join("IF EXIST ", index), " DEL "), index);
}

Text listing_command(const DosPath& data_directory) {
  const Text& path = data_directory.text();
  const DosPath directory(substring(path, 1, text_length(path) - 1));
  return join(join(join("DIR ", command_path(data_directory, directory)), " > "),
              command_path(data_directory, data_directory + listing_file_name));
}

bool listing_commands_fit(const DosPath& data_directory) {
  if (delete_index_command(data_directory).size() > max_command_length)
    return false;
  return data_directory.empty() || listing_command(data_directory).size() <= max_command_length;
}

std::optional<char> character_dos_refuses(const DosPath& data_directory) {
  const Text& path = data_directory.text();
  for (std::size_t at = 0; at < path.size(); ++at) {
    const char c = path[at];
    const bool drive = at == 1 && c == ':' && is_drive_letter(path[0]);
    if (!drive && c != '\\' && c != '.' && c != ' ' &&
        !is_dos_name_character(static_cast<unsigned char>(c)))
      return c;
  }
  return std::nullopt;
}

std::vector<SharedDosName> names_dos_shares(FileSystem& fs, const HostPath& data_directory) {
  std::map<Text, SharedDosName> by_dos_name;
  for (const auto& [host_name, shown] : shown_names(entries_of(fs, data_directory.text()))) {
    SharedDosName& group = by_dos_name[to_upper(dos_spelling_of(host_name))];
    group.host_names.push_back(host_name);
    group.shown.push_back(shown.text());
  }
  std::vector<SharedDosName> shared;
  for (auto& [dos_name, group] : by_dos_name) {
    if (group.host_names.size() > 1)
      shared.push_back(std::move(group));
  }
  return shared;
}

void delete_index(ProcessEnvironment& processes, const RebuildScreen& screen,
                  const DosPath& data_directory) {
  run_whole(processes, screen, delete_index_command(data_directory));
}

void write_listing(ProcessEnvironment& processes, const RebuildScreen& screen,
                   const DosPath& data_directory) {
  const Text command = listing_command(data_directory);
  const int status = run_whole(processes, screen, command);
  if (status != 0) {
    raise(Error(ErrorKind::device, command)
              .doing("list the data directory")
              .named(data_directory)
              .because("the command interpreter ended with status " + std::to_string(status) +
                       " for " + command));
  }
  // A moment for the listing to settle on the disk before it is read.
  screen.pause(1);
}

void build_index(TextFiles& files, const BoardPaths& board, const RebuildScreen& screen,
                 const std::function<void(const DroppedId&)>& dropped) {
  std::optional<InputFile> listing(files.open_input(board.listing()));
  Replacement index = files.extend(board.index());
  long line_number = 0;
  long ids = 0;
  for (;;) {
    screen.show_mark(mark_row, mark_column, "|");
    if (listing->at_end())
      break;
    const Text line = listing->read_line();
    ++line_number;
    if (!names_a_player(line))
      continue;
    const Text id = id_of(line);
    if (!is_listed_player_id(id)) {
      dropped({line_number, id});
      continue;
    }
    index.write_line(id);
    ++ids;
    screen.show_mark(mark_row, mark_column, full_block);
  }
  if (ids == 0) {
    if (const long records = records_in(files.fs(), board.host_directory()); records > 0) {
      Error listing_not_dos = listing->failure(
          ErrorKind::input_past_end, "index",
          "it names none of the " + std::to_string(records) +
              " player records of the data directory: it is not the DIR listing of MS-DOS");
      raise(listing_not_dos.advising("let QUIBOL_COMSPEC or COMSPEC name quibol-cmd"));
    }
  }
  listing.reset();
  index.commit();
  files.delete_files(board.data_directory() + listing_file_name);
}

}  // namespace quibol
