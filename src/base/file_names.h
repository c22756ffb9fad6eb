// Every name that QUIBOL makes or recognises in the data directory and in the
// Wildcat home, made and told apart in this one place: the operations that
// write the files, the run that clears up after a stopped one, the host's
// own short-lived files and quibol-check all take a directory entry for the
// same thing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quibol {

// The board's files, by the DOS names the program gives them. QUIBOL.CFG is
// in the Wildcat home; the others are in the data directory.
inline constexpr const char* config_file_name = "QUIBOL.CFG";
inline constexpr const char* index_file_name = "QUIBOL.IDX";
inline constexpr const char* listing_file_name = "QUIBOL.TMP";
inline constexpr const char* bulletin_file_name = "QUIBOL.BUL";
inline constexpr const char* players_list_file_name = "PLAYERS.LST";
inline constexpr const char* winner_status_file_name = "WINNER.DAT";
inline constexpr const char* history_file_name = "QUIBOL.HIS";
// The lock of a run that reads QUIBOL.CFG, and the journal of a committed
// period close.
inline constexpr const char* lock_file_name = "~QUIBOL.LCK";
inline constexpr const char* journal_file_name = "~QUIBOL.JNL";

// The record of a player: the id followed by ".DAT".
std::string record_file_name(const std::string& id);

// 16 hexadecimal digits of a number no one can guess ahead.
inline constexpr std::size_t token_length = 16;
std::string random_token(std::uint64_t random);
bool is_random_token(const std::string& text);

// A file being written to replace another: ~QUIBOL-<token>.$$$ beside it.
// None of the program's own names begins with a digit, so the index rebuild
// never takes one for a player.
std::string temporary_file_name(std::uint64_t random);
// The new content of the close `token`'s file number `number` (1, 2, ...),
// beside its target until the close is committed: ~QUIBOL-<token>-<number>.
// The close's journal names the target of each number: a name made so is
// never longer than longest_own_name, however long the target's name, but
// a file system that keeps DOS's 8.3 names only refuses it even beside a
// target of five characters.
std::string staged_file_name(const std::string& token, std::uint64_t number);
// The longest of the names above that a run makes (a close of fewer than
// 100,000,000,000 files): a directory whose file system takes no name this
// long is one no run can work in.
inline constexpr std::size_t longest_own_name = 36;
// A file the host's own file layer makes for a moment to put a name out of
// the way: ~<token>.DEL.
std::string spare_file_name(std::uint64_t random);

// A byte a DOS file name may hold: no control character, no blank, none of
// "*+,./:;<=>?[\]|; the letters of 128-255 may.
bool is_dos_name_character(unsigned char c);

// An index line that names a record of the data directory: not empty, not
// longer than 255 bytes, no byte below 32 (a NUL would cut the name short),
// no separator or drive, not "." or "..". Nothing else is asked of it: the
// game may give its players any such id.
bool names_a_record(const std::string& id);

// An id as the index rebuild takes one from a listing: 1 to 8 characters of
// a DOS name, the first a digit from 1 to 9.
bool is_listed_player_id(std::string_view id);

// What a directory entry of the data directory or the home is.
enum class FileKind {
  config,
  index,
  listing,
  bulletin,
  players_list,
  winner_status,
  history,
  record,  // <id>.DAT whose id the index rebuild would take from a listing
  lock,
  journal,
  temporary,  // ~QUIBOL-<token>.$$$, or ~QUIBOL<n>.$$$ of earlier versions
  staged,     // ~QUIBOL-<token>-<number>
  spare,      // ~<token>.DEL
  other,
};

struct FileName {
  FileKind kind = FileKind::other;
  std::string id;            // a record's player id
  std::string token;         // a staged file's close
  std::uint64_t number = 0;  // a staged file's number in its close
};

// The entry's kind, by its name in the directory. Names the program spells
// in capitals are told apart without regard to case, as the DOS paths find
// them; a host name in UTF-8 is taken by its DOS spelling.
FileName parse_file_name(const std::string& host_name);

// Only a run that is writing keeps these; one that is found with no run
// under way was left by a run that stopped, and the next run removes it.
bool is_leftover(FileKind kind);

}  // namespace quibol
