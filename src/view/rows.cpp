#include "view/rows.h"

#include <algorithm>
#include <cstring>

namespace quibol {

namespace {

bool is_blank(unsigned char c) {
  return c == ' ' || c == 0;
}

}  // namespace

int length_without_trailing_blanks(const Row& row) {
  int length = row.size;
  while (length > 0 && is_blank(row.chars[length - 1]))
    --length;
  return length;
}

int length_without_unseen_tail(const Row& row) {
  int length = row.size;
  while (length > 0 && is_blank(row.chars[length - 1]) &&
         background_of(row.attributes[length - 1]) == 0)
    --length;
  return length;
}

void PlainRows::show(const Text& text, unsigned char attribute) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (row_.size == screen_columns)
      end_row();
    const std::size_t count =
        std::min(text.size() - at, static_cast<std::size_t>(screen_columns - row_.size));
    std::memcpy(row_.chars.data() + row_.size, text.data() + at, count);
    std::memset(row_.attributes.data() + row_.size, attribute, count);
    row_.size += static_cast<int>(count);
    at += count;
  }
}

void PlainRows::end_row() {
  sink_.row(row_);
  row_.size = 0;
}

}  // namespace quibol
