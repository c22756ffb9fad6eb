#include "view/displays.h"

#include "base/cp437.h"
#include "console/screen.h"

namespace quibol {

namespace {

std::string row_as_utf8(const Text& row) {
  std::size_t end = row.size();
  while (end > 0 && (row[end - 1] == ' ' || row[end - 1] == '\0'))
    --end;
  return cp437_to_utf8(row.substr(0, end)) + "\n";
}

// Every key with a character code answers a pause, as any key does for the
// caller; keys without one (arrows, function keys) pass unanswered.
std::string any_character_key() {
  std::string keys;
  for (int code = 1; code <= 0xFF; ++code)
    keys.push_back(static_cast<char>(code));
  return keys;
}

}  // namespace

void ConsoleDisplay::set_attribute(unsigned char attribute) {
  console_.set_colour(foreground_of(attribute) + (blinks(attribute) ? 16 : 0),
                      background_of(attribute));
}

void ConsoleDisplay::pause() {
  if (wait_at_pause_)
    console_.read_hot_key(any_character_key());
}

void PlainDisplay::show(const Text& text) {
  for (char c : text) {
    if (row_.size() == static_cast<std::size_t>(screen_columns))
      end_row();
    row_.push_back(c);
  }
}

void PlainDisplay::clear() {
  if (!row_.empty())
    end_row();
}

std::string PlainDisplay::text() const {
  return row_.empty() ? done_ : done_ + row_as_utf8(row_);
}

void PlainDisplay::end_row() {
  done_ += row_as_utf8(row_);
  row_.clear();
}

}  // namespace quibol
