// quibol-view: shows a Wildcat @-code display file (such as QUIBOL.BUL) as a
// caller would see it: on the 80x25 console in colour when standard output
// is a terminal that takes escape sequences, as plain text otherwise.
#include <iostream>
#include <string>

#include "base/error.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/keys.h"
#include "host/process.h"
#include "host/terminal.h"
#include "view/display_file.h"
#include "view/displays.h"
#include "view/options.h"

namespace {

int show_on_terminal(const quibol::Text& content, const quibol::CallerNames& names) {
  using namespace quibol;
  auto clock = make_system_clock();
  auto keys = make_stdin_source();
  Keyboard keyboard(*keys);
  auto output = make_tty_output(make_terminal_device(standard_output));
  end_on_signals(standard_output, OutputKind::screen);
  Console console(*output, keyboard, *clock);
  ConsoleDisplay display(console, keys->is_terminal());
  try {
    show_display_file(content, names, display);
  } catch (const Error& error) {
    console.finish();
    std::cerr << "quibol-view: " << error.what() << '\n';
    return 1;
  }
  console.finish();
  return 0;
}

int show_as_text(const quibol::Text& content, const quibol::CallerNames& names) {
  quibol::PlainDisplay display;
  show_display_file(content, names, display);
  std::cout << display.text() << std::flush;
  if (!std::cout) {
    std::cerr << "quibol-view: cannot write the text to standard output\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quibol;
  use_binary_standard_streams();
  const SmallProgram program = view_program();
  ViewOptions options;
  try {
    options = parse_view_options(program_arguments(argc, argv));
  } catch (const Error& error) {
    return refuse_command_line(program, error.detail(), std::cerr);
  }
  if (options.asked != ProgramQuery::none)
    return answer(program, options.asked, std::cout);

  Text content;
  try {
    content = read_display_file(*make_host_file_system(), options.path);
  } catch (const Error& error) {
    std::cerr << "quibol-view: " << options.path << ": " << error.detail() << '\n';
    return 1;
  }
  return output_kind(standard_output) == OutputKind::screen
             ? show_on_terminal(content, options.names)
             : show_as_text(content, options.names);
}
