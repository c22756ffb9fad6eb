// Plain text without codes: the rows of the bulletin as its plain text
// shows them (rows.h), trailing blanks left out. In code page 437 with
// CR LF, for boards; or in UTF-8 with LF, the very text that quibol-view
// writes to a log file or a pipe.
#pragma once

#include "view/formats.h"
#include "view/glyphs.h"
#include "view/rows.h"

namespace quibol {

class TextWriter final : public FormatWriter, private RowSink {
 public:
  enum class Form { code_page, utf8 };
  TextWriter(Output& out, Form form);

  void show(const Text& text) override { rows_.show(text, 0x07); }
  void line_end() override { rows_.line_end(); }
  void set_attribute(unsigned char) override {}
  void clear() override { rows_.clear(); }
  void pause() override {}
  void finish() override;

 private:
  void row(const Row& row) override;

  Output& out_;
  const GlyphTable& glyphs_;
  const char* line_end_;
  PlainRows rows_{*this};
};

}  // namespace quibol
