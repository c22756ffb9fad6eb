#include "config/install.h"

#include <array>
#include <optional>
#include <span>

#include "base/error.h"
#include "config/config.h"
#include "players/winner_status.h"
#include "textio/board_paths.h"

namespace quibol {

namespace {

constexpr const char* default_home = "C:\\WILDCAT\\";
constexpr int black = 0;

// One screen line: its text in one colour, optionally followed by more text
// in another, then a line end.
struct ScreenLine {
  int colour;
  const char* text;
  int rest_colour = black;
  const char* rest = nullptr;
};

constexpr std::array<ScreenLine, 4> home_path_lines = {{
    {11, "Good! Now I will need some Info..."},
    {11, ""},
    {11, "Input the Path to your Wildcat Home Directory Ie ", 15, default_home},
    {11, ""},
}};

constexpr std::array<ScreenLine, 14> feature_lines = {{
    {14, "There are added features in this version of QUIBOL. They are:"},
    {11, ""},
    {15, "(1) ", 11, "You can allow your users to win up to 90 minutes if they have"},
    {11, "    the High score for the Week/Month."},
    {11, ""},
    {15, "(2) ", 11, "QUIBOL will create a @code bulletin called QUIBOL.BUL. This"},
    {11, "    bulletin will be written in the QUIBOL directory. You may setup"},
    {11, "    your QUIBOL event batch to copy that bulletin to one of your"},
    {11, "    bulletins or Hello? screens. Ie"},
    {11, ""},
    {15, "     COPY C:\\WILDCAT\\QUIBOL\\QUIBOL.BUL C:\\WILDCAT\\BULL\\BULL9.BBS"},
    {15, "     COPY C:\\WILDCAT\\QUIBOL\\QUIBOL.BUL C:\\WILDCAT\\BULL\\BULL9.RIP"},
    {15, ""},
    {14, "Do you want to use feature number (1)? ", 15, "[Y/N]"},
}};

void show_lines(Console& console, std::span<const ScreenLine> lines) {
  for (const ScreenLine& line : lines) {
    console.set_colour(line.colour, black);
    console.print_text(line.text);
    if (line.rest != nullptr) {
      console.set_colour(line.rest_colour, black);
      console.print_text(line.rest);
    }
    console.end_line();
  }
}

// A number of minutes as the sysop typed it when its value lies from just
// above 0 to just below 91; anything else, the empty answer included, is the
// default of 30.
Text minutes_or_default(const Text& answer) {
  const double minutes = number_value(answer);
  return minutes > 0 && minutes < 91 ? answer : Text("30");
}

// The wizard must run from the Wildcat home directory, where it writes
// QUIBOL.CFG. False when the sysop says he is not there.
bool confirm_home_directory(Console& console) {
  console.set_colour(14, black);
  console.clear_screen();
  console.move_cursor(8, 1);
  console.print_text("Are you running this from your Wildcat Home Directory? ");
  console.set_colour(15, black);
  console.print_text("[Y/N] ");
  console.set_colour(11, black);
  if (console.read_hot_key("YN") == "Y")
    return true;
  console.end_line();
  console.beep();
  console.print_text("Copy this file to your Wildcat Home Directory and rerun it!");
  console.end_line();
  console.set_colour(7, black);
  console.end_line();
  return false;
}

Text ask_home_path(Console& console) {
  console.clear_screen();
  console.move_cursor(8, 1);
  show_lines(console, home_path_lines);
  const Text answer = console.read_line_answer("Press ENTER for C:\\WILDCAT\\ ");
  return answer.empty() ? Text(default_home) : answer;
}

// Lines 2 and 3: exactly "0" turns the time bank off.
void ask_time_bank(Console& console, Config& config) {
  console.clear_screen();
  console.move_cursor(8, 1);
  console.print_text("Enter the amount of time you want your users to be able to Bank.");
  console.end_line();
  const Text answer =
      console.read_line_answer("Press ENTER for 30 minutes or 0 not to use the TimeBank.");
  if (answer == "0") {
    config.bank_limit = "0";
    config.bank_flag = "N";
  } else {
    config.bank_limit = minutes_or_default(answer);
    config.bank_flag = "Y";
  }
}

// Lines 4 to 6: the winner's bulk time and the period it is won in.
void ask_bulk_time(Console& console, Config& config) {
  console.set_colour(14, black);
  console.clear_screen();
  console.move_cursor(2, 1);
  show_lines(console, feature_lines);
  console.set_colour(11, black);
  config.bulk_flag = console.read_hot_key("YN");
  if (config.bulk_flag == "N") {
    config.bulk_time = "";
    config.period = "N";
    return;
  }

  console.print_text("How much time do you want to give the winner? ");
  console.set_colour(15, black);
  config.bulk_time = minutes_or_default(console.read_line_answer("[30]"));
  console.set_colour(14, black);
  console.print_text("Will you be running a Weekly, Monthly game? ");
  console.set_colour(15, black);
  console.print_text("[W/M] ");
  config.period = console.read_hot_key("WM");
  // The choice stands right after "[W/M] ".
  console.print_text(config.period);
  console.end_line();
}

// How the wizard ends: a refusal leaves its screen; a failure shows "*ERROR*
// Could not write <the file>!" at row 11 (the first one ends the run, as
// writing again would fail the same way); the end of the input at a
// question, the empty screen; and "Done!" at row 12.
Ending could_not_write(const DosPath& file, const Error& error) {
  return Ending::failed(11, "*ERROR* Could not write " + file.text() + "!", error);
}

// The answers, asked for after the start-up banner has stood for a moment;
// none when the sysop is not in the Wildcat home.
std::optional<Config> ask_questions(Console& console, Text& home) {
  console.pause_seconds(2);
  if (!confirm_home_directory(console))
    return std::nullopt;
  Config config;
  home = ask_home_path(console);
  ask_time_bank(console, config);
  ask_bulk_time(console, config);
  return config;
}

}  // namespace

Ending run_install(Services& run) {
  Text home;
  std::optional<Config> config;
  if (const auto failed = failure_of([&] { config = ask_questions(run.console, home); }))
    return Ending::failed(11, "", *failed);
  if (!config)
    return Ending::as_shown();
  // Usually the directory is there already from an earlier installation; a
  // directory that really is missing shows when WINNER.DAT cannot be
  // written into it.
  failure_of([&] { run.files.make_directory(DosPath(join(home, "QUIBOL"))); });

  config->data_directory = join(home, "QUIBOL\\");
  if (const auto failed = failure_of([&] { write_config(run.files, *config); }))
    return could_not_write(DosPath(config_file_name), *failed);
  const DosPath data(config->data_directory);
  if (const auto failed =
          failure_of([&] { init_winner_status(run.files, BoardPaths(run.files, data)); }))
    return could_not_write(data + winner_status_file_name, *failed);
  return Ending::done(12, "Done!");
}

}  // namespace quibol
