// What the installation is expected to show and write, shared by the tests
// that drive it in a terminal, through a pipe and in-process.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "support/config_file.h"

namespace quibol::install_expect {

// The configuration of Y, Enter, Enter, Y, Enter, W.
inline std::string default_config() {
  return config_file({"C:\\WILDCAT\\QUIBOL\\", "30", "Y", "Y", "30", "W"});
}

inline const std::string winner_status = "NO WINNER\r\n0\r\nX\r\n";

// A run of text in one colour (PC palette, foreground on black) from a row
// and column on.
struct Span {
  int row;
  int column;
  std::string text;
  int foreground;
};

inline const std::string home_question = "Are you running this from your Wildcat Home Directory? ";
inline const std::string refusal = "Copy this file to your Wildcat Home Directory and rerun it!";
inline const std::string home_prompt = "Press ENTER for C:\\WILDCAT\\ ? ";
inline const std::string bank_prompt = "Press ENTER for 30 minutes or 0 not to use the TimeBank.? ";
inline const std::string winner_question = "How much time do you want to give the winner? ";
inline const std::string period_question = "Will you be running a Weekly, Monthly game? ";

inline std::vector<Span> question_screen() {
  return {{8, 1, home_question, 14}, {8, 56, "[Y/N] ", 15}};
}

inline std::vector<Span> refusal_screen() {
  return {{8, 1, home_question, 14}, {8, 56, "[Y/N] ", 15}, {9, 1, refusal, 11}};
}

// With the prompt's question mark and blank, before anything is typed.
inline std::vector<Span> home_path_screen() {
  return {
      {8, 1, "Good! Now I will need some Info...", 11},
      {10, 1, "Input the Path to your Wildcat Home Directory Ie ", 11},
      {10, 50, "C:\\WILDCAT\\", 15},
      {12, 1, home_prompt, 11},
  };
}

inline std::vector<Span> bank_screen() {
  return {
      {8, 1, "Enter the amount of time you want your users to be able to Bank.", 11},
      {9, 1, bank_prompt, 11},
  };
}

inline std::vector<Span> features_screen() {
  return {
      {2, 1, "There are added features in this version of QUIBOL. They are:", 14},
      {4, 1, "(1) ", 15},
      {4, 5, "You can allow your users to win up to 90 minutes if they have", 11},
      {5, 1, "    the High score for the Week/Month.", 11},
      {7, 1, "(2) ", 15},
      {7, 5, "QUIBOL will create a @code bulletin called QUIBOL.BUL. This", 11},
      {8, 1, "    bulletin will be written in the QUIBOL directory. You may setup", 11},
      {9, 1, "    your QUIBOL event batch to copy that bulletin to one of your", 11},
      {10, 1, "    bulletins or Hello? screens. Ie", 11},
      {12, 1, "     COPY C:\\WILDCAT\\QUIBOL\\QUIBOL.BUL C:\\WILDCAT\\BULL\\BULL9.BBS", 15},
      {13, 1, "     COPY C:\\WILDCAT\\QUIBOL\\QUIBOL.BUL C:\\WILDCAT\\BULL\\BULL9.RIP", 15},
      {15, 1, "Do you want to use feature number (1)? ", 14},
      {15, 40, "[Y/N]", 15},
  };
}

// Row 16 once the winner-time prompt waits.
inline std::vector<Span> winner_time_line() {
  return {{16, 1, winner_question, 11}, {16, 47, "[30]? ", 15}};
}

// Row 17 once the period question waits.
inline std::vector<Span> period_line() {
  return {{17, 1, period_question, 14}, {17, 45, "[W/M] ", 15}};
}

inline std::vector<Span> done_screen() {
  return {{12, 1, "Done!", 7}};
}

// The text each row shows (trailing blanks removed) when the spans are all
// that is on the screen.
inline std::array<std::string, 25> rows_of(const std::vector<Span>& spans) {
  std::array<std::string, 25> rows;
  for (const Span& span : spans) {
    std::string& row = rows[span.row - 1];
    if (row.size() < static_cast<std::size_t>(span.column - 1))
      row.resize(span.column - 1, ' ');
    row.replace(span.column - 1, span.text.size(), span.text);
  }
  for (std::string& row : rows)
    row.erase(row.find_last_not_of(' ') + 1);
  return rows;
}

}  // namespace quibol::install_expect
