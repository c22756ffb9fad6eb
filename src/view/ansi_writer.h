// ANSI art (.ans), as boards, terminals and viewers show it: SGR escapes for
// the attributes (ESC[0;1;33;40m: bold for the bright foregrounds, 5 for
// the blink bit), ESC[2J with the cursor home for @CLS@, @PAUSE@ left out.
// In code page 437 with a SAUCE record after it, or in UTF-8, without one,
// for terminals and boards that read UTF-8 art.
#pragma once

#include <cstdint>

#include "view/coded_stream.h"
#include "view/title.h"

namespace quibol {

class AnsiWriter final : public CodedStream, private RowSink {
 public:
  enum class Glyphs { code_page, utf8 };
  AnsiWriter(Output& out, const WriterSettings& settings, Glyphs glyphs);

  void show(const Text& text) override;
  void line_end() override;
  void clear() override;

 private:
  void write_attribute(unsigned char attribute) override;
  void write_after_end() override;
  void row(const Row& row) override { title_.offer(row); }
  bool looks_for_title() const { return sauce_ && settings_title_.empty() && !title_.decided(); }

  bool sauce_;
  Text settings_title_;
  CivilDate today_;
  TitleFinder title_;
  PlainRows rows_{*this};
  // Where the next glyph goes on the caller's screen, counted from the last
  // clear as art viewers count the rows: after column 80 the next row.
  std::int64_t row_ = 0;
  std::int64_t column_ = 0;
};

}  // namespace quibol
