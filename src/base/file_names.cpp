#include "base/file_names.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "base/cp437.h"
#include "base/upper_case.h"

namespace quibol {

namespace {

constexpr std::string_view own_start = "~QUIBOL-";
constexpr std::string_view old_start = "~QUIBOL";
constexpr std::string_view temporary_end = ".$$$";
constexpr std::string_view spare_end = ".DEL";
constexpr std::string_view record_end = ".DAT";
constexpr std::size_t longest_name = 255;
constexpr std::size_t longest_listed_id = 8;
// A staged file's number fits 64 bits with room to spare.
constexpr std::size_t longest_staged_number = 19;

bool is_token(std::string_view text) {
  return text.size() == token_length && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
         });
}

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

FileName of_kind(FileKind kind, std::string id = {}) {
  FileName name;
  name.kind = kind;
  name.id = std::move(id);
  return name;
}

// The program's own short-lived names, which it spells exactly so.
std::optional<FileName> own_name(const std::string& name) {
  if (name == lock_file_name)
    return of_kind(FileKind::lock);
  if (name == journal_file_name)
    return of_kind(FileKind::journal);
  const std::string_view view = name;
  if (view.starts_with(own_start)) {
    const std::string_view rest = view.substr(own_start.size());
    const std::string_view token = rest.substr(0, token_length);
    const std::string_view number = rest.substr(std::min(rest.size(), token_length + 1));
    if (is_token(token) && rest.size() > token_length + 1 && rest[token_length] == '-' &&
        all_digits(number) && number.size() <= longest_staged_number && number.front() != '0') {
      FileName staged = of_kind(FileKind::staged);
      staged.token = token;
      for (const char digit : number)
        staged.number = staged.number * 10 + static_cast<std::uint64_t>(digit - '0');
      return staged;
    }
    // Every other name that begins so is a replacement on its way.
    return of_kind(FileKind::temporary);
  }
  if (view.starts_with(old_start) && view.ends_with(temporary_end) &&
      all_digits(
          view.substr(old_start.size(), view.size() - old_start.size() - temporary_end.size()))) {
    return of_kind(FileKind::temporary);
  }
  if (view.size() == 1 + token_length + spare_end.size() && view.front() == '~' &&
      is_token(view.substr(1, token_length)) && view.ends_with(spare_end)) {
    return of_kind(FileKind::spare);
  }
  return std::nullopt;
}

}  // namespace

std::string record_file_name(const std::string& id) {
  std::string name;
  name.reserve(id.size() + record_end.size());
  name += id;
  name += record_end;
  return name;
}

std::string random_token(std::uint64_t random) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string token;
  for (int shift = 60; shift >= 0; shift -= 4)
    token += digits[(random >> shift) & 0xF];
  return token;
}

bool is_random_token(const std::string& text) {
  return is_token(text);
}

std::string temporary_file_name(std::uint64_t random) {
  return std::string(own_start) + random_token(random) + std::string(temporary_end);
}

std::string staged_file_name(const std::string& token, std::uint64_t number) {
  return std::string(own_start) + token + "-" + std::to_string(number);
}

std::string spare_file_name(std::uint64_t random) {
  // Appended, not "~" + ...: GCC 12 at -O3 takes the insert at the front
  // for an overlapping copy and warns.
  std::string name = "~";
  name += random_token(random);
  name += spare_end;
  return name;
}

namespace {

// Whether each byte may stand in a DOS file name.
constexpr std::array<bool, 256> dos_name_characters = [] {
  std::array<bool, 256> allowed{};
  for (int c = ' ' + 1; c < 256; ++c)
    allowed[c] = c != 127;
  for (const char c : std::string_view("\"*+,./:;<=>?[\\]|"))
    allowed[static_cast<unsigned char>(c)] = false;
  return allowed;
}();

}  // namespace

bool is_dos_name_character(unsigned char c) {
  return dos_name_characters[c];
}

namespace {

// Whether each byte may stand in a player id: no control byte, separator or
// drive.
constexpr std::array<bool, 256> id_characters = [] {
  std::array<bool, 256> allowed{};
  for (int c = ' '; c < 256; ++c)
    allowed[c] = c != '\\' && c != '/' && c != ':';
  return allowed;
}();

}  // namespace

bool names_a_record(const std::string& id) {
  const std::string_view name = id;
  if (name.empty() || name.size() > longest_name || name == "." || name == "..")
    return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return id_characters[static_cast<unsigned char>(c)]; });
}

bool is_listed_player_id(std::string_view id) {
  return !id.empty() && id.size() <= longest_listed_id && id[0] >= '1' && id[0] <= '9' &&
         std::all_of(id.begin(), id.end(),
                     [](char c) { return is_dos_name_character(static_cast<unsigned char>(c)); });
}

FileName parse_file_name(const std::string& host_name) {
  // Every name of the program's own begins so; no name of the board does.
  if (host_name.starts_with('~')) {
    if (const std::optional<FileName> own = own_name(host_name))
      return *own;
  }
  // As a DOS listing shows the name: in capitals.
  const std::string dos = to_upper(dos_spelling_of(host_name));
  static constexpr std::pair<std::string_view, FileKind> board_files[] = {
      {config_file_name, FileKind::config},
      {index_file_name, FileKind::index},
      {listing_file_name, FileKind::listing},
      {bulletin_file_name, FileKind::bulletin},
      {players_list_file_name, FileKind::players_list},
      {winner_status_file_name, FileKind::winner_status},
      {history_file_name, FileKind::history},
  };
  for (const auto& [board_name, kind] : board_files) {
    if (dos == board_name)
      return of_kind(kind);
  }
  if (std::string_view(dos).ends_with(record_end)) {
    const std::string_view id = std::string_view(dos).substr(0, dos.size() - record_end.size());
    if (is_listed_player_id(id))
      return of_kind(FileKind::record, std::string(id));
  }
  return of_kind(FileKind::other);
}

bool is_leftover(FileKind kind) {
  return kind == FileKind::temporary || kind == FileKind::staged || kind == FileKind::spare;
}

}  // namespace quibol
