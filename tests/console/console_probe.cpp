// console_probe SCENARIO [OPERAND]: runs one console scenario on the real
// terminal output, keyboard and clock, for the end-to-end tests.
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "base/error.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "host/clock.h"
#include "host/keys.h"
#include "host/terminal.h"

namespace {

using quibol::Console;
using quibol::Keyboard;

void blue_clear(Console& console) {
  console.set_colour(14, 1);
  console.clear_screen();
  console.print_text("Blue");
  console.end_line();
}

void clear_then_blue(Console& console) {
  console.clear_screen();
  console.set_colour(14, 1);
  console.print_text("Blue");
  console.end_line();
}

void wrap80(Console& console) {
  console.clear_screen();
  std::string digits;
  for (int i = 0; i < 8; ++i)
    digits += "1234567890";
  console.print_text(digits);
  console.end_line();
  console.print_text("next");
  console.end_line();
}

// Lines 1 to 25, then a line end in white on red on the bottom row.
void scroll(Console& console) {
  console.clear_screen();
  for (int i = 1; i <= 25; ++i) {
    if (i > 1)
      console.end_line();
    console.print_text("line " + std::to_string(i));
  }
  console.set_colour(15, 4);
  console.end_line();
}

void glyphs(Console& console) {
  console.clear_screen();
  for (int byte = 0; byte < 256; ++byte)
    console.print_text(std::string(1, static_cast<char>(byte)));
}

void blink(Console& console) {
  console.clear_screen();
  console.set_colour(30, 0);
  console.print_text("blink");
  console.set_colour(14, 0);
  console.print_text("steady");
}

void prompt(Console& console) {
  console.clear_screen();
  console.set_colour(14, 0);
  const std::string answer = console.read_line_answer("Your answer");
  console.print_text("[" + answer + "]");
  console.end_line();
  console.print_text("Press Q");
  console.read_hot_key("Q");
}

// Shows each key as its bytes in decimal, numbered, until q.
void keys(Console& console, Keyboard& keyboard) {
  console.clear_screen();
  console.print_text("ready");
  for (int count = 1;;) {
    console.show_now();
    const std::string key = keyboard.wait();
    std::string line = std::to_string(count++) + ":";
    for (char c : key) {
      line += ' ';
      line += std::to_string(static_cast<unsigned char>(c));
    }
    console.move_cursor(1, 1);
    console.print_text(line + std::string(40 - line.size(), ' '));
    if (key == "q")
      return;
  }
}

// Two yes-or-no questions after a pause, which keys typed ahead answer.
void hotkey(Console& console) {
  console.clear_screen();
  console.pause_seconds(1);
  for (int question = 0; question < 2; ++question) {
    console.print_text("[Y/N] ");
    console.print_text(console.read_hot_key("YN"));
    console.end_line();
  }
}

void beep(Console& console) {
  console.clear_screen();
  console.print_text("before");
  console.beep();
  console.print_text(" after");
}

void marks(Console& console) {
  console.clear_screen();
  console.set_colour(14, 0);
  for (int i = 0; i < 100; ++i)
    console.show_mark(11, 10, std::string(1, "|/-\\"[i % 4]));
  console.show_mark(11, 10, "\xDB");
}

// The progress screen moves on twice at once, the second time too soon to
// be drawn, and then the probe blocks opening and reading the named pipe
// (the operand) as a slow record would hold it up.
void marks_then_blocked_read(Console& console, const std::string& fifo) {
  console.clear_screen();
  console.move_cursor(11, 1);
  console.print_text("Building Index! Please Wait...");
  console.show_now();
  console.move_cursor(11, 1);
  console.print_text("Upgrading Files! Please Wait... ");
  console.show_mark(11, 33, "|");
  console.show_mark(11, 33, "/");
  const int fd = ::open(fifo.c_str(), O_RDONLY);
  char byte;
  [[maybe_unused]] const ssize_t n = ::read(fd, &byte, 1);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quibol;
  auto clock = make_system_clock();
  auto source = make_stdin_source();
  Keyboard keyboard(*source);
  const std::map<std::string, std::function<void(Console&)>> scenarios = {
      {"blue-clear", blue_clear},
      {"clear-then-blue", clear_then_blue},
      {"wrap80", wrap80},
      {"scroll", scroll},
      {"glyphs", glyphs},
      {"blink", blink},
      {"prompt", prompt},
      {"keys", [&](Console& console) { keys(console, keyboard); }},
      {"hotkey", hotkey},
      {"beep", beep},
      {"marks", marks},
      {"marks-then-blocked-read",
       [&](Console& console) { marks_then_blocked_read(console, argc == 3 ? argv[2] : ""); }},
  };
  const auto scenario = argc == 2 || argc == 3 ? scenarios.find(argv[1]) : scenarios.end();
  if (scenario == scenarios.end()) {
    std::fprintf(stderr, "usage: console_probe SCENARIO [OPERAND]\n");
    return 2;
  }

  std::unique_ptr<TerminalDevice> device = make_terminal_device(STDOUT_FILENO);
  const OutputKind kind = device->kind();
  auto output = make_output(std::move(device));
  end_on_signals(STDOUT_FILENO, kind);
  Console console(*output, keyboard, *clock);
  try {
    scenario->second(console);
  } catch (const Error& error) {
    console.end_line();
    console.print_text(std::string("error: ") + error_kind_name(error.kind()));
    console.end_line();
  }
  console.finish();
  return 0;
}
