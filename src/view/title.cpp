#include "view/title.h"

namespace quibol {

namespace {

// The letters of code page 437: ASCII's, the accented ones (128-154 and
// 160-165) and the Greek (224-235).
bool is_letter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 154) ||
         (c >= 160 && c <= 165) || (c >= 224 && c <= 235);
}

bool is_blank(unsigned char c) {
  return c == ' ' || c == 0;
}

}  // namespace

void TitleFinder::offer(const Row& row) {
  if (decided())
    return;
  ++rows_seen_;
  int first = 0;
  int end = row.size;
  bool has_letter = false;
  for (int column = 0; column < end && !has_letter; ++column)
    has_letter = is_letter(row.chars[column]);
  if (!has_letter)
    return;
  while (is_blank(row.chars[first]))
    ++first;
  while (is_blank(row.chars[end - 1]))
    --end;
  title_.assign(reinterpret_cast<const char*>(row.chars.data()) + first,
                static_cast<std::size_t>(end - first));
  found_ = true;
}

}  // namespace quibol
