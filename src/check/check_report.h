// What quibol-check tells of a board: a report for the sysop, or one JSON
// document for scripts and a board's web page, both in UTF-8 and both
// opening with the verdict. Text from the board's files is in code page
// 437 and shown by its glyphs, as the previewer shows it; a host path is
// shown as host_text_in_utf8 gives it (on POSIX one that is not UTF-8 has
// its other bytes written as \xHH).
#pragma once

#include <string>

#include "check/board_check.h"

namespace quibol {

// "The next /R closes the period: ...", or "The next /R would not close
// the period: <why>.", without a line end.
std::string verdict_line(const BoardCheck& board);

std::string text_report(const BoardCheck& board, const CheckScope& scope);
std::string json_report(const BoardCheck& board, const CheckScope& scope);

}  // namespace quibol
