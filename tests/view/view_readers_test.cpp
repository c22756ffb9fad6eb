// The formats in real readers that nobody here wrote, against the terminal
// view read back from a terminal emulator: the ANSI art rendered by
// ansilove, the UTF-8 art in libvterm, and the web page in Debian's
// headless Chromium. A reader that is not installed skips its test, naming
// the package that brings it (make test installs them as root).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/posix/pty_terminal.h"
#include "view/chromium.h"
#include "view/closed_bulletins.h"
#include "view/display_files.h"
#include "view/drawn_files.h"
#include "view/png_image.h"

namespace quibol {
namespace {

struct Sample {
  std::string what;
  std::string content;
  bool has_full_rows = false;
  bool clears_in_colour = false;
  bool clears_after_text = false;  // the final screen shows only what follows the last clear
};

std::vector<Sample> samples() {
  std::vector<Sample> all = {{"winner bulletin", closed_winner_bulletin()},
                             {"no-winner bulletin", closed_no_winner_bulletin()}};
  for (const DrawnFile& drawn : drawn_files()) {
    const std::size_t clear = drawn.content.rfind("@CLS@");
    all.push_back({drawn.what, drawn.content, drawn.has_full_rows, drawn.clears_in_colour,
                   clear != std::string::npos && clear > 0});
  }
  return all;
}

// The path of a program on PATH; empty when there is none.
std::string program_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (end > at && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    at = end + 1;
  }
  return {};
}

// A cell in PC colours: foreground 0-15, background 0-7 and the blink bit.
struct ViewCell {
  char32_t glyph = U' ';
  int foreground = 7;
  int background = 0;
  bool blink = false;
};

using ViewScreen = std::array<std::array<ViewCell, 80>, 25>;

int pc_colour_of_ansi(int ansi) {
  constexpr int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return pc_of_ansi[ansi & 7] + (ansi >= 8 ? 8 : 0);
}

ViewCell view_cell_of(const TerminalCell& cell) {
  ViewCell view;
  view.glyph = cell.ch == 0 ? U' ' : cell.ch;
  // libvterm gives the default colours for cells no SGR has touched, and
  // bold apart from the colour of an SGR 30-37.
  view.foreground = cell.foreground < 0 ? 7 : pc_colour_of_ansi(cell.foreground);
  if (cell.bold && view.foreground < 8)
    view.foreground += 8;
  view.background = cell.background < 0 ? 0 : pc_colour_of_ansi(cell.background) & 7;
  view.blink = cell.blink;
  return view;
}

ViewScreen cells_of(const VirtualTerminal& terminal) {
  ViewScreen screen;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column)
      screen[row][column] = view_cell_of(terminal.cell(row + 1, column + 1));
  return screen;
}

const std::vector<std::string> names = {"--first", "Ann", "--sysop", "Bob Smith"};

class Readers : public DisplayFiles {
 protected:
  // The terminal view of the file: the real quibol-view in a terminal
  // emulator, as it leaves the screen.
  ViewScreen terminal_view(const std::string& path) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" </dev/null", viewer};
    argv.insert(argv.end(), names.begin(), names.end());
    argv.push_back(path);
    PtyTerminal term(argv);
    EXPECT_EQ(term.wait_exit(), 0) << term.screen_text();
    return cells_of(term.terminal());
  }

  std::string converted(const std::string& format, const std::string& path) {
    std::vector<std::string> argv = {viewer, "--to", format};
    argv.insert(argv.end(), names.begin(), names.end());
    argv.push_back(path);
    const PipedRun run = run_piped(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
};

// The 16 colours of the VGA text palette.
constexpr std::array<Rgb, 16> vga = {{{0x00, 0x00, 0x00},
                                      {0x00, 0x00, 0xAA},
                                      {0x00, 0xAA, 0x00},
                                      {0x00, 0xAA, 0xAA},
                                      {0xAA, 0x00, 0x00},
                                      {0xAA, 0x00, 0xAA},
                                      {0xAA, 0x55, 0x00},
                                      {0xAA, 0xAA, 0xAA},
                                      {0x55, 0x55, 0x55},
                                      {0x55, 0x55, 0xFF},
                                      {0x55, 0xFF, 0x55},
                                      {0x55, 0xFF, 0xFF},
                                      {0xFF, 0x55, 0x55},
                                      {0xFF, 0x55, 0xFF},
                                      {0xFF, 0xFF, 0x55},
                                      {0xFF, 0xFF, 0xFF}}};

std::string utf8_of(char32_t glyph) {
  std::string out;
  if (glyph < 0x80) {
    out.push_back(static_cast<char>(glyph));
  } else if (glyph < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (glyph >> 6)));
    out.push_back(static_cast<char>(0x80 | (glyph & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (glyph >> 12)));
    out.push_back(static_cast<char>(0x80 | ((glyph >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (glyph & 0x3F)));
  }
  return out;
}

bool shows_nothing(char32_t glyph) {
  return glyph == U' ' || glyph == U'\u00A0';
}

// Checks one cell of ansilove's picture (8x16 pixels) against the cell of
// the terminal view: every pixel of its foreground or its background, the
// background alone where the glyph shows nothing, and for a letter, digit
// or sign of ASCII some of the foreground but less of it than of the
// background, so that the two are never swapped.
bool expect_cell(const PngImage& picture, int row, int column, const ViewCell& view,
                 bool ice_colours) {
  const Rgb foreground = vga[view.foreground];
  const Rgb background = vga[view.background + (ice_colours && view.blink ? 8 : 0)];
  int of_foreground = 0;
  int of_background = 0;
  int of_others = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const Rgb pixel = picture.pixel(column * 8 + x, row * 16 + y);
      of_background += pixel == background;
      of_foreground += pixel == foreground && pixel != background;
      of_others += pixel != foreground && pixel != background;
    }
  }
  const std::string where =
      "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1);
  EXPECT_EQ(of_others, 0) << where << ": pixels of another colour";
  if (foreground != background) {
    if (shows_nothing(view.glyph)) {
      EXPECT_EQ(of_foreground, 0) << where;
    } else if (view.glyph > U' ' && view.glyph < 0x7F) {
      EXPECT_GT(of_foreground, 0) << where;
      EXPECT_LT(of_foreground, of_background) << where;
    }
  }
  return !::testing::Test::HasFailure();
}

TEST_F(Readers, AnsiloveRendersEveryCellInTheTerminalViewsColours) {
  const std::string ansilove = program_on_path("ansilove");
  if (ansilove.empty())
    GTEST_SKIP() << "ansilove is not installed (Debian's package ansilove)";
  if (!png_images_readable())
    GTEST_SKIP() << "this test was built without libpng (Debian's package libpng-dev)";
  for (const Sample& sample : samples()) {
    if (sample.clears_in_colour)
      continue;  // ansilove paints no cell that nothing was written in
    SCOPED_TRACE(sample.what);
    const std::string path = file("IN.BUL", sample.content);
    const ViewScreen view = terminal_view(path);
    dir_.write("IN.ANS", converted("ans", path));
    for (const bool ice : {false, true}) {
      SCOPED_TRACE(ice ? "iCE colours" : "blinking");
      std::vector<std::string> argv = {ansilove, "-q"};
      if (ice)
        argv.push_back("-i");
      argv.insert(argv.end(), {"-o", dir_.host("IN.PNG"), dir_.host("IN.ANS")});
      const PipedRun run = run_piped(argv);
      ASSERT_EQ(run.status, 0) << run.err << run.out;
      const PngImage picture = read_png(dir_.host("IN.PNG"));
      ASSERT_EQ(picture.width(), 640);
      ASSERT_EQ(picture.height() % 16, 0);
      const int rows = picture.height() / 16;
      ASSERT_LE(rows, 25);
      bool same = true;
      for (int row = 0; row < rows && same; ++row)
        for (int column = 0; column < 80 && same; ++column)
          same = expect_cell(picture, row, column, view[row][column], ice);
      // Below the picture the terminal view shows nothing.
      for (int row = rows; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
          EXPECT_TRUE(shows_nothing(view[row][column].glyph) && view[row][column].background == 0)
              << "row " << row + 1 << " column " << column + 1;
        }
      }
    }
  }
}

void expect_same_screen(const ViewScreen& got, const ViewScreen& expected) {
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const ViewCell& a = got[row][column];
      const ViewCell& b = expected[row][column];
      const std::string where =
          "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1);
      EXPECT_EQ(a.glyph, b.glyph) << where;
      EXPECT_EQ(a.background, b.background) << where;
      // A blank's foreground shows nowhere.
      if (!shows_nothing(b.glyph)) {
        EXPECT_EQ(a.foreground, b.foreground) << where;
        EXPECT_EQ(a.blink, b.blink) << where;
      }
      if (::testing::Test::HasFailure())
        return;
    }
  }
}

// The UTF-8 art in a terminal emulator that erases in the colour of the
// moment, as the caller's terminal does, shows the terminal view's screen.
// A line of exactly 80 columns is left out: such a terminal waits with its
// wrap, and the line end after it then leaves no empty row.
TEST_F(Readers, UtfAnsiShowsTheTerminalViewInATerminalEmulator) {
  for (const Sample& sample : samples()) {
    if (sample.has_full_rows)
      continue;
    SCOPED_TRACE(sample.what);
    const std::string path = file("IN.BUL", sample.content);
    VirtualTerminal terminal;
    terminal.feed(converted("ans-utf8", path));
    expect_same_screen(cells_of(terminal), terminal_view(path));
  }
}

Rgb rgb_of_css(const std::string& colour) {
  int r = -1, g = -1, b = -1;
  std::sscanf(colour.c_str(), "rgb(%d, %d, %d)", &r, &g, &b);
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  if (at < text.size())
    lines.push_back(text.substr(at));
  return lines;
}

std::string without_trailing_blanks(std::string line) {
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  return line;
}

// What the page tells of itself, read in the browser: every cell with its
// glyph and computed colours, the text of the grid, the widths that a
// horizontal scroll bar would need.
const char* const page_report = R"JS(JSON.stringify((() => {
  const pre = document.querySelector('pre');
  const rows = [[]];
  for (const node of pre.childNodes) {
    const style = node.nodeType === 1 ? getComputedStyle(node) : getComputedStyle(pre);
    for (const glyph of node.textContent) {
      if (glyph === '\n') { rows.push([]); continue; }
      rows[rows.length - 1].push({glyph, fg: style.color, bg: style.backgroundColor,
                                  animation: style.animationName});
    }
  }
  if (rows[rows.length - 1].length === 0) rows.pop();
  const root = document.documentElement;
  return {rows, text: pre.innerText, title: document.title,
          pageWidth: root.scrollWidth, windowWidth: root.clientWidth,
          gridWidth: pre.scrollWidth, gridBox: pre.clientWidth,
          resources: performance.getEntriesByType('resource').length};
})()))JS";

// The page in Debian's headless Chromium, 360 pixels wide as a phone: its
// text is the plain text line for line, each cell's computed colours are
// the VGA palette's colours of the terminal view's cell, blinking cells
// blink unless the reader asks for less motion, nothing is fetched, nothing
// is said on the console and nothing needs a horizontal scroll bar.
TEST_F(Readers, ChromiumShowsThePageInTheTerminalViewsColours) {
  const std::string chromium = program_on_path("chromium");
  if (chromium.empty())
    GTEST_SKIP() << "Chromium is not installed (Debian's package chromium)";
  Chromium browser(chromium, dir_.host("profile"));
  ASSERT_TRUE(browser.started()) << browser.log();
  for (const Sample& sample : samples()) {
    if (sample.has_full_rows || sample.clears_after_text || sample.clears_in_colour)
      continue;  // the page shows the rows of the plain text, and no clear
    SCOPED_TRACE(sample.what);
    const std::string path = file("IN.BUL", sample.content);
    dir_.write("page.html", converted("html", path));
    std::vector<std::string> plain_argv = {viewer};
    plain_argv.insert(plain_argv.end(), names.begin(), names.end());
    plain_argv.push_back(path);
    const std::vector<std::string> plain = lines_of(run_piped(plain_argv).out);
    const ViewScreen view = terminal_view(path);

    const std::string url = "file://" + dir_.host("page.html");
    for (const bool less_motion : {true, false}) {
      SCOPED_TRACE(less_motion ? "less motion" : "motion");
      const PageVisit visit = browser.visit(url, 360, less_motion, page_report);
      ASSERT_TRUE(visit.loaded) << browser.log();
      EXPECT_EQ(visit.fetched, std::vector<std::string>{url});
      EXPECT_EQ(visit.console, std::vector<std::string>{});
      const json::Value& report = visit.report;
      EXPECT_LE(report["pageWidth"].number, report["windowWidth"].number);
      EXPECT_LE(report["gridWidth"].number, report["gridBox"].number);
      EXPECT_EQ(report["windowWidth"].number, 360);
      EXPECT_EQ(report["resources"].number, 0);

      std::vector<std::string> page_lines = lines_of(report["text"].string);
      for (std::string& line : page_lines)
        line = without_trailing_blanks(line);
      EXPECT_EQ(page_lines, plain);

      const auto& rows = report["rows"].items;
      ASSERT_LE(rows.size(), 25u);
      for (std::size_t row = 0; row < 25; ++row) {
        const std::size_t shown = row < rows.size() ? rows[row].items.size() : 0;
        ASSERT_LE(shown, 80u);
        // What the page leaves out of a row shows nothing on the terminal.
        for (std::size_t column = shown; column < 80; ++column) {
          EXPECT_TRUE(shows_nothing(view[row][column].glyph) && view[row][column].background == 0)
              << "row " << row + 1 << " column " << column + 1;
        }
        if (row >= rows.size())
          continue;
        const auto& cells = rows[row].items;
        for (std::size_t column = 0; column < cells.size(); ++column) {
          const ViewCell& expected = view[row][column];
          const json::Value& cell = cells[column];
          const std::string where =
              "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1);
          EXPECT_EQ(cell["glyph"].string, utf8_of(expected.glyph)) << where;
          EXPECT_TRUE(rgb_of_css(cell["fg"].string) == vga[expected.foreground]) << where;
          EXPECT_TRUE(rgb_of_css(cell["bg"].string) == vga[expected.background]) << where;
          EXPECT_EQ(cell["animation"].string, expected.blink && !less_motion ? "blink" : "none")
              << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quibol
