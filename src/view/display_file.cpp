#include "view/display_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/error.h"

namespace quibol {

namespace {

constexpr unsigned char end_of_data = 26;
// "@PAUSE@" less its first "@": the most a code needs after its first "@"
// before it is known whether it is one.
constexpr std::size_t longest_code_rest = 6;

bool ends_line(unsigned char c) {
  return c == '\r' || c == '\n' || c == end_of_data;
}

// The bytes that stop a run of text: the start of a code and the ends of a
// line and of the data.
constexpr std::array<bool, 256> stops_text = [] {
  std::array<bool, 256> stops{};
  stops['@'] = stops['\r'] = stops['\n'] = stops[end_of_data] = true;
  return stops;
}();

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return std::nullopt;
}

// A code's name in either case; only ASCII letters have two.
bool same_name(std::string_view name, std::string_view code) {
  if (name.size() != code.size())
    return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != code[i])
      return false;
  }
  return true;
}

enum class CodeKind { none, first, sysop, clear, pause, colour, unknown_yet };

struct Code {
  CodeKind kind = CodeKind::none;
  std::size_t length = 0;  // bytes, both "@" included
  unsigned char attribute = 0;
};

// The @-code whose first "@" stands at `at`; kind none when that "@" is no
// code and shows as it stands, unknown_yet when the bytes end before that
// is known and more may follow.
Code code_at(std::string_view bytes, std::size_t at, bool last) {
  std::size_t close = at + 1;
  const std::size_t limit = std::min(bytes.size(), at + 1 + longest_code_rest);
  while (close < limit && bytes[close] != '@' &&
         !ends_line(static_cast<unsigned char>(bytes[close])))
    ++close;
  if (close == limit) {
    // No "@" close enough: a name too long for any code, or bytes to come.
    const bool cut_short = limit == bytes.size() && close - at - 1 < longest_code_rest;
    return {cut_short && !last ? CodeKind::unknown_yet : CodeKind::none};
  }
  if (bytes[close] != '@')
    return {};
  const std::string_view name = bytes.substr(at + 1, close - at - 1);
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
      code.attribute = static_cast<unsigned char>(*high * 16 + *low);
    }
  }
  return code;
}

}  // namespace

DisplayFileReader::DisplayFileReader(const CallerNames& names, DisplayScreen& screen)
    : names_(names), screen_(screen), name_codes_(dynamic_cast<NameCodes*>(&screen)) {}

void DisplayFileReader::read(std::string_view bytes) {
  if (done_ || bytes.empty())
    return;
  if (held_.empty()) {
    scan(bytes, false);
    return;
  }
  joined_.assign(held_);
  joined_.append(bytes);
  held_.clear();
  scan(joined_, false);
}

void DisplayFileReader::end() {
  if (!done_ && !held_.empty()) {
    joined_.swap(held_);
    held_.clear();
    scan(joined_, true);
  }
  show_run();
  done_ = true;
}

void DisplayFileReader::scan(std::string_view bytes, bool last) {
  std::size_t at = 0;
  if (after_cr_ && bytes.front() == '\n')
    ++at;
  after_cr_ = false;
  while (at < bytes.size()) {
    std::size_t text_end = at;
    while (text_end < bytes.size() && !stops_text[static_cast<unsigned char>(bytes[text_end])])
      ++text_end;
    run_.append(bytes.data() + at, text_end - at);
    at = text_end;
    if (at == bytes.size())
      break;
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c == end_of_data) {
      done_ = true;
      break;
    }
    if (c == '\r' || c == '\n') {
      at = past_line_end(bytes, at);
      continue;
    }
    const Code code = code_at(bytes, at, last);
    switch (code.kind) {
      case CodeKind::unknown_yet:
        held_.assign(bytes.substr(at));
        at = bytes.size();
        continue;
      case CodeKind::none:
        run_.push_back('@');
        ++at;
        continue;
      case CodeKind::first:
        show_name(CallerName::first);
        break;
      case CodeKind::sysop:
        show_name(CallerName::sysop);
        break;
      case CodeKind::clear:
        show_run();
        screen_.clear();
        break;
      case CodeKind::pause:
        show_run();
        screen_.pause();
        break;
      case CodeKind::colour:
        show_run();
        screen_.set_attribute(code.attribute);
        break;
    }
    at += code.length;
  }
  // A block's text goes on at once, so that a line of any length costs no
  // more than a block; text before a code cut in two waits for the code.
  if (held_.empty())
    show_run();
}

// A CR, an LF or both end a line; an LF that may follow a CR in the next
// block is waited for.
std::size_t DisplayFileReader::past_line_end(std::string_view bytes, std::size_t at) {
  show_run();
  screen_.line_end();
  const bool cr = bytes[at] == '\r';
  ++at;
  if (cr) {
    if (at == bytes.size())
      after_cr_ = true;
    else if (bytes[at] == '\n')
      ++at;
  }
  return at;
}

void DisplayFileReader::show_name(CallerName which) {
  if (name_codes_) {
    show_run();
    name_codes_->name(which);
  } else {
    run_ += which == CallerName::first ? names_.first : names_.sysop;
  }
}

void DisplayFileReader::show_run() {
  if (run_.empty())
    return;
  screen_.show(run_);
  run_.clear();
}

void show_display_file(std::string_view content, const CallerNames& names, DisplayScreen& screen) {
  DisplayFileReader reader(names, screen);
  reader.read(content);
  reader.end();
}

namespace {

class FileSource final : public DisplaySource {
 public:
  FileSource(std::unique_ptr<HostFile> file, std::string name)
      : file_(std::move(file)), name_(std::move(name)) {}
  std::size_t read(char* buffer, std::size_t n) override { return file_->read(buffer, n); }
  const std::string& name() const override { return name_; }

 private:
  std::unique_ptr<HostFile> file_;
  std::string name_;
};

class StandardInput final : public DisplaySource {
 public:
  std::size_t read(char* buffer, std::size_t n) override {
    const std::size_t got = std::fread(buffer, 1, n, stdin);
    if (got == 0 && std::ferror(stdin))
      raise(ErrorKind::device, std::string("read standard input: ") + std::strerror(errno));
    return got;
  }
  const std::string& name() const override { return name_; }

 private:
  std::string name_ = "-";
};

}  // namespace

std::unique_ptr<DisplaySource> open_display_file(FileSystem& fs, const std::string& host_path) {
  return std::make_unique<FileSource>(fs.open(host_path, OpenHow::read_named), host_path);
}

std::unique_ptr<DisplaySource> standard_input_source() {
  return std::make_unique<StandardInput>();
}

void read_display_file(DisplaySource& source, DisplayFileReader& reader) {
  static constexpr std::size_t block_size = 1 << 16;
  const auto block = std::make_unique<char[]>(block_size);
  while (!reader.done()) {
    const std::size_t got = source.read(block.get(), block_size);
    if (got == 0)
      break;
    reader.read(std::string_view(block.get(), got));
  }
  reader.end();
}

}  // namespace quibol
