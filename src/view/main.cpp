// quibol-view: shows a Wildcat @-code display file (such as QUIBOL.BUL) as a
// caller would see it: on the 80x25 console in colour when standard output
// is a terminal that takes escape sequences, as plain text otherwise; or
// writes it in another format (--to). The file is read once, a block at a
// time, whatever its size.
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "base/error.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "host/clock.h"
#include "host/file_system.h"
#include "host/keys.h"
#include "host/process.h"
#include "host/terminal.h"
#include "view/display_file.h"
#include "view/displays.h"
#include "view/formats.h"
#include "view/output.h"
#include "view/view_options.h"

namespace {

using namespace quibol;

// The keys of a viewer whose display file comes on standard input: none,
// so nothing waits at @PAUSE@ and the file's bytes are never taken for keys.
class NoKeys final : public ByteSource {
 public:
  std::optional<unsigned char> next(std::chrono::milliseconds) override { return std::nullopt; }
  bool is_terminal() const override { return false; }
};

void show_on_terminal(DisplaySource& source, const CallerNames& names,
                      std::unique_ptr<TerminalDevice> device) {
  const auto clock = make_system_clock();
  const std::unique_ptr<ByteSource> keys =
      source.name() == "-" ? std::make_unique<NoKeys>() : make_stdin_source();
  Keyboard keyboard(*keys);
  const auto output = make_tty_output(std::move(device));
  end_on_signals(standard_output, OutputKind::screen);
  Console console(*output, keyboard, *clock);
  ConsoleDisplay display(console, keys->is_terminal());
  DisplayFileReader reader(names, display);
  try {
    read_display_file(source, reader);
  } catch (...) {
    console.finish();
    throw;
  }
  console.finish();
}

void write_in_format(DisplaySource& source, Format format, const ViewOptions& options,
                     FileSystem& fs) {
  std::unique_ptr<Output> out;
  if (options.output.empty())
    out = std::make_unique<StandardOutput>();
  else
    out = std::make_unique<ReplacingFile>(fs, options.output);
  WriterSettings settings{options.title, options.sauce, {}};
  // Only the SAUCE record tells the date, which takes the host's calendar.
  if (format == Format::ans && options.sauce)
    settings.today = make_system_clock()->today();
  const std::unique_ptr<FormatWriter> writer = make_writer(format, settings, *out);
  DisplayFileReader reader(options.names, *writer);
  read_display_file(source, reader);
  writer->finish();
}

int fail(const char* reason) {
  std::cerr << "quibol-view: " << reason << '\n' << std::flush;
  return 1;
}

int view(const ViewOptions& options) {
  const auto fs = make_host_file_system();
  std::unique_ptr<DisplaySource> source;
  try {
    source = options.path == "-" ? standard_input_source() : open_display_file(*fs, options.path);
  } catch (const Error& error) {
    std::cerr << "quibol-view: " << options.path << ": " << error.detail() << '\n';
    return 1;
  }
  if (options.format) {
    write_in_format(*source, *options.format, options, *fs);
    return 0;
  }
  std::unique_ptr<TerminalDevice> device = make_terminal_device(standard_output);
  if (device->kind() == OutputKind::screen)
    show_on_terminal(*source, options.names, std::move(device));
  else
    write_in_format(*source, Format::txt_utf8, options, *fs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  use_binary_standard_streams();
  // A reader that has gone is a failure of the output, told as any other,
  // and so is a file grown to the size limit, or a failure that can no
  // longer be told the usual way.
  outlive_closed_outputs();
  end_every_failure_with_a_reason("quibol-view");
  try {
    const SmallProgram program = view_program();
    ViewOptions options;
    try {
      options = parse_view_options(program_arguments(argc, argv));
    } catch (const Error& error) {
      return refuse_command_line(program, error.detail(), std::cerr);
    }
    if (options.asked != ProgramQuery::none)
      return answer(program, options.asked, std::cout);
    return view(options);
  } catch (const Error& error) {
    return fail(error.detail().c_str());
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}
