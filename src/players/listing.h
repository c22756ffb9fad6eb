// Rebuilding the index: the old QUIBOL.IDX is deleted and a directory listing
// of the data directory, QUIBOL.TMP, is scanned into a new one. Both commands
// go through the command interpreter that COMSPEC names.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/process.h"
#include "textio/command.h"
#include "textio/files.h"
#include "textio/text.h"

namespace quibol {

// Data directory path + "QUIBOL.TMP".
Text listing_path(const Text& data_directory);

// "IF EXIST <D>QUIBOL.IDX DEL <D>QUIBOL.IDX".
Text delete_index_command(const Text& data_directory);
// "DIR <D without its last character> > <D>QUIBOL.TMP". An empty path cannot
// be cut and raises illegal-argument.
Text listing_command(const Text& data_directory);
// DOS names held no blank; a data directory that holds one has every path of
// both commands in double quotes, as the Windows interpreter and quibol-cmd
// take them, and only then, so that every other command stays as DOS had it.

// Whether both commands reach the interpreter whole: it takes only the first
// 124 characters, and a cut command would delete or list the wrong thing. An
// empty path fits here; it fails when the listing command is built.
bool listing_commands_fit(const Text& data_directory);

// The first character of the data directory that a DOS path may not hold
// where it stands, as the interpreter would misread it: a double quote
// (which the interpreter drops, so that C:\A"B"C\ names C:\ABC\), a
// control byte or any other character no DOS name may hold ("*+,/:;<=>?[]|).
// A drive's colon, the backslashes between names, the point before an
// extension and a blank (the commands quote a path that holds one) are
// allowed. None when the path is a DOS path.
std::optional<char> character_dos_refuses(const Text& data_directory);

// What the rebuild shows and waits for, as the operation that runs it hands
// it in: the progress mark at a row and column, a pause, and the screen
// around the interpreter's run.
struct RebuildScreen {
  std::function<void(int row, int column, const Text& mark)> show_mark;
  std::function<void(double seconds)> pause;
  AroundChild around_child;
};

// Runs the delete command. A command too long for the interpreter is never
// run: it raises illegal-argument instead.
void delete_index(ProcessEnvironment& processes, const RebuildScreen& screen,
                  const Text& data_directory);

// Runs the listing command, under the same length rule, then pauses 1 second.
// An interpreter that reports a failure (a full disk, a directory it cannot
// list) raises: a cut listing must never become the index.
void write_listing(ProcessEnvironment& processes, const RebuildScreen& screen,
                   const Text& data_directory);

// A listing line whose name field could name no record: it holds a separator
// or another character a DOS file name may not hold.
struct DroppedId {
  long line = 0;  // of the listing, from 1
  Text id;
};

// Scans the listing (file 1) into the index (file 2), showing "|" at row 11,
// column 32 before each listing line and the full block after each id
// written, then closes both and deletes the listing. An entry line yields the
// id of its name field when its first character is a digit 1 to 9: the
// characters of columns 1 to 8 up to the first blank; an id that could name
// no record (is_listed_player_id) is dropped and handed to `dropped`.
//
// The new index (what an index already there held, then the new lines) is
// written beside QUIBOL.IDX and replaces it only once the listing has been
// read to its end, so a failure or a kill leaves the index as it was, never
// a part of the new one. A listing that yields no id while the data
// directory holds player records is no MS-DOS listing: it raises before the
// index is replaced.
void build_index(Files& files, FileSystem& fs, const RebuildScreen& screen,
                 const Text& data_directory, const std::function<void(const DroppedId&)>& dropped);

// Entries of the data directory whose names DOS cannot tell apart (1A.DAT
// and 1a.DAT): each group, in byte order, with the name DIR shows for each
// (1A.DAT and 1A~1.DAT), which the index then names them by.
struct SharedDosName {
  std::vector<std::string> host_names;
  std::vector<Text> shown;
};
std::vector<SharedDosName> names_dos_shares(FileSystem& fs, const std::string& data_host);

}  // namespace quibol
