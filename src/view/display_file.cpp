/*
 * Plays a text onto a screen in one pass and loads such a text from a file. Plain bytes and the
 * caller's names gather in a run, while line ends and the other @-codes become calls on the
 * screen. The run must be shown before each of those calls, or text and effects would change
 * places. An "@" that starts no code is ordinary text.
 */
#include "view/display_file.h"

#include <cctype>
#include <optional>
#include <string_view>

#include "base/error.h"

namespace quibol {

namespace {

constexpr unsigned char end_of_data = 26;

bool ends_line(unsigned char c) {
  return c == '\r' || c == '\n' || c == end_of_data;
}

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return std::nullopt;
}

// `code` must be given in capitals, since only `name` is folded. The cast matters because toupper
// is undefined for negative values, which bytes above 127 can be.
bool same_name(std::string_view name, std::string_view code) {
  if (name.size() != code.size())
    return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != code[i])
      return false;
  }
  return true;
}

enum class CodeKind { none, first, sysop, clear, pause, colour };

struct Code {
  CodeKind kind = CodeKind::none;
  std::size_t length = 0;  // bytes, both "@" included
  unsigned char attribute = 0;
};

// The @-code whose first "@" stands at `at`; kind none when that "@" is no
// code and shows as it stands.
Code code_at(const Text& content, std::size_t at) {
  // The search stops at a line end or the end of data, so a code cannot run over into the next
  // line.
  std::size_t close = at + 1;
  while (close < content.size() && content[close] != '@' &&
         !ends_line(static_cast<unsigned char>(content[close]))) {
    ++close;
  }
  if (close >= content.size() || content[close] != '@')
    return {};
  const std::string_view name(content.data() + at + 1, close - at - 1);
  // The length covers both "@" signs, 5 for "@CLS@". It is filled in even when no name matches, so
  // callers must look at the kind first.
  Code code{CodeKind::none, name.size() + 2};
  if (same_name(name, "FIRST")) {
    code.kind = CodeKind::first;
  } else if (same_name(name, "SYSOP")) {
    code.kind = CodeKind::sysop;
  } else if (same_name(name, "CLS")) {
    code.kind = CodeKind::clear;
  } else if (same_name(name, "PAUSE")) {
    code.kind = CodeKind::pause;
  } else if (name.size() == 2) {
    const auto high = hex_digit(name[0]);
    const auto low = hex_digit(name[1]);
    if (high && low) {
      code.kind = CodeKind::colour;
      // "@1F@" gives 1 * 16 + 15 = 31.
      code.attribute = static_cast<unsigned char>(*high * 16 + *low);
    }
  }
  return code;
}

}  // namespace

void show_display_file(const Text& content, const CallerNames& names, DisplayScreen& screen) {
  Text run;  // text not shown yet
  const auto show_run = [&] {
    if (run.empty())
      return;
    screen.show(run);
    run.clear();
  };
  std::size_t at = 0;
  while (at < content.size()) {
    const auto c = static_cast<unsigned char>(content[at]);
    // Leaves the loop rather than the function, so that the run still waiting is shown.
    if (c == end_of_data)
      break;
    if (c == '\r' || c == '\n') {
      show_run();
      screen.line_end();
      // CR LF counts as one line end; a lone CR or LF is one as well.
      at += (c == '\r' && at + 1 < content.size() && content[at + 1] == '\n') ? 2 : 1;
      continue;
    }
    const Code code = c == '@' ? code_at(content, at) : Code{};
    switch (code.kind) {
      case CodeKind::none:
        run.push_back(static_cast<char>(c));
        // Moves by one byte, not by code.length, because the closing "@" may open a real code: in
        // "a@b@CLS@" the first "@" and "b" are shown, then "@CLS@" clears.
        ++at;
        continue;
      case CodeKind::first:
        // The name joins the run and is not scanned, so an "@" inside it starts no code.
        run += names.first;
        break;
      case CodeKind::sysop:
        run += names.sysop;
        break;
      case CodeKind::clear:
        show_run();
        screen.clear();
        break;
      case CodeKind::pause:
        show_run();
        screen.pause();
        break;
      case CodeKind::colour:
        // Text gathered so far belongs to the old attribute and must go out first.
        show_run();
        screen.set_attribute(code.attribute);
        break;
    }
    at += code.length;
  }
  show_run();
}

Text read_display_file(FileSystem& fs, const std::string& host_path) {
  const std::unique_ptr<HostFile> file = fs.open(host_path, OpenHow::read_named);
  Text content;
  char block[4096];
  // A block may come back part full; only a count of 0 ends the loop. Bytes after an end-of-data
  // mark are kept here and left out when shown.
  for (std::size_t got; (got = file->read(block, sizeof block)) > 0;)
    content.append(block, got);
  return content;
}

}  // namespace quibol
