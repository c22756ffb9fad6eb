// One web page, HTML5 in UTF-8, that holds everything it shows: no script,
// and nothing it fetches (its policy forbids every fetch). The rows of the
// bulletin as its plain text shows them (rows.h) stand in a <pre> grid of 80
// columns whose size follows the window's width, so it never wraps; each run
// of cells of one attribute is a span whose colours are those of the VGA
// text palette, and the blink bit a CSS animation that a reader who asks for
// less motion does not get. @CLS@ and @PAUSE@ leave no trace.
#pragma once

#include "view/formats.h"
#include "view/rows.h"
#include "view/title.h"

namespace quibol {

class HtmlWriter final : public FormatWriter, private RowSink {
 public:
  HtmlWriter(Output& out, const WriterSettings& settings);

  void show(const Text& text) override { rows_.show(text, attribute_); }
  void line_end() override { rows_.line_end(); }
  void set_attribute(unsigned char attribute) override { attribute_ = attribute; }
  void clear() override { rows_.clear(); }
  void pause() override {}
  void finish() override;

 private:
  void row(const Row& row) override;
  void write_head(const Text& title);

  Output& out_;
  TitleFinder title_;
  // The rows that wait for the title, which the page's head holds; at most
  // a screen of them.
  MemoryOutput waiting_;
  bool head_written_ = false;
  unsigned char attribute_ = 0x07;
  PlainRows rows_{*this};
};

}  // namespace quibol
