#include "players/listing.h"

#include "base/error.h"
#include "base/file_names.h"
#include "players/player_index.h"
#include "textio/command.h"

namespace quibol {

namespace {

constexpr int listing_file = 1;
constexpr int new_index_file = 2;
constexpr int mark_row = 11;
constexpr int mark_column = 32;
constexpr std::size_t id_width = 8;
const Text full_block = "\xDB";

// A cut command would name another directory or file, so it is not run at all.
void run_whole(ProcessEnvironment& processes, const RebuildScreen& screen, const Text& command) {
  if (command.size() > max_command_length) {
    raise(ErrorKind::illegal_argument, "command longer than the interpreter takes: " + command);
  }
  run_command(processes, command, screen.around_child);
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

Text listing_path(const Text& data_directory) {
  return join(data_directory, listing_file_name);
}

Text delete_index_command(const Text& data_directory) {
  const Text index = index_path(data_directory);
  return join(join(join("IF EXIST ", index), " DEL "), index);
}

Text listing_command(const Text& data_directory) {
  const Text directory = substring(data_directory, 1, text_length(data_directory) - 1);
  return join(join(join("DIR ", directory), " > "), listing_path(data_directory));
}

bool listing_commands_fit(const Text& data_directory) {
  if (delete_index_command(data_directory).size() > max_command_length)
    return false;
  return data_directory.empty() || listing_command(data_directory).size() <= max_command_length;
}

void delete_index(ProcessEnvironment& processes, const RebuildScreen& screen,
                  const Text& data_directory) {
  run_whole(processes, screen, delete_index_command(data_directory));
}

void write_listing(ProcessEnvironment& processes, const RebuildScreen& screen,
                   const Text& data_directory) {
  run_whole(processes, screen, listing_command(data_directory));
  // A moment for the listing to settle on the disk before it is read.
  screen.pause(1);
}

void build_index(Files& files, const RebuildScreen& screen, const Text& data_directory) {
  const Text listing = listing_path(data_directory);
  files.open_file(listing_file, listing, FileMode::input);
  files.open_file(new_index_file, index_path(data_directory), FileMode::append);
  for (;;) {
    screen.show_mark(mark_row, mark_column, "|");
    if (files.at_end(listing_file))
      break;
    const Text line = files.read_line(listing_file);
    if (!names_a_player(line))
      continue;
    files.write_text(new_index_file, id_of(line));
    files.write_line_end(new_index_file);
    screen.show_mark(mark_row, mark_column, full_block);
  }
  files.close_file(listing_file);
  files.close_file(new_index_file);
  files.delete_files(listing);
}

}  // namespace quibol
