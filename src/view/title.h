// The title a bulletin is given on the web and in its SAUCE record: the text
// of its first line that holds a letter, without the blanks around it. It is
// looked for in the first screen's rows only, so that no more of the
// bulletin than a screen ever waits for it.
#pragma once

#include "view/rows.h"

namespace quibol {

inline constexpr int rows_searched_for_title = screen_rows;

class TitleFinder {
 public:
  // The next row of the plain text.
  void offer(const Row& row);
  // Found, or no longer looked for.
  bool decided() const { return found_ || rows_seen_ >= rows_searched_for_title; }
  // Code page 437; empty when the first screen holds no letter.
  const Text& title() const { return title_; }

 private:
  Text title_;
  int rows_seen_ = 0;
  bool found_ = false;
};

}  // namespace quibol
