// Each format's writer over small display files, byte for byte.
#include "view/formats.h"
#include "support/case_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "view/output.h"

namespace quibol {
namespace {

using case_table::PrintTo;

const CallerNames ann_and_bob{"Ann", "Bob Smith"};

std::string written(Format format, std::string_view content, const WriterSettings& settings = {},
                    const CallerNames& names = ann_and_bob) {
  MemoryOutput out;
  const std::unique_ptr<FormatWriter> writer = make_writer(format, settings, out);
  show_display_file(content, names, *writer);
  writer->finish();
  return out.take();
}

WriterSettings without_sauce() {
  WriterSettings settings;
  settings.sauce = false;
  return settings;
}

struct FormatCase {
  const char* what;
  Format format;
  std::string content;
  std::string bytes;
};

class FormatBytes : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatBytes, AreWrittenSo) {
  EXPECT_EQ(written(GetParam().format, GetParam().content, without_sauce()), GetParam().bytes);
}

// The SGR of light grey on black, which every file starts in.
const std::string grey = "\x1b[0;37;40m";
const std::string ansi_end = "\x1b[0m";
const std::string a_grey =
    "\x01N\x01W\x01"
    "0";
const std::string pipe_grey = "|07|16";

INSTANTIATE_TEST_SUITE_P(
    Codes, FormatBytes,
    testing::Values(
        // ANSI: bold for the bright foregrounds, 5 for the blink bit, the
        // colours in ECMA-48's order.
        FormatCase{"ans text in light grey", Format::ans, "Hi", grey + "Hi" + ansi_end},
        FormatCase{"ans bright foreground", Format::ans, "@0E@x", "\x1b[0;1;33;40mx" + ansi_end},
        FormatCase{"ans blink bit", Format::ans, "@8E@x", "\x1b[0;1;5;33;40mx" + ansi_end},
        FormatCase{"ans background", Format::ans, "@1F@x", "\x1b[0;1;37;44mx" + ansi_end},
        FormatCase{"ans colours in their order", Format::ans, "@01@a@04@b@06@c@03@d",
                   "\x1b[0;34;40ma\x1b[0;31;40mb\x1b[0;33;40mc\x1b[0;36;40md" + ansi_end},
        FormatCase{"ans code only where the colour changes before a glyph", Format::ans,
                   "@0E@@0F@a@0F@b\r\n@0F@c", "\x1b[0;1;37;40mab\r\nc" + ansi_end},
        FormatCase{"ans every line end as CR LF", Format::ans, "a\nb\rc\r\n",
                   grey + "a\r\nb\r\nc\r\n" + ansi_end},
        FormatCase{"ans clear in the colour of the moment", Format::ans, "@1F@@CLS@x",
                   "\x1b[0;1;37;44m\x1b[2J\x1b[1;1Hx" + ansi_end},
        FormatCase{"ans pause left out", Format::ans, "a@PAUSE@b", grey + "ab" + ansi_end},
        FormatCase{"ans unknown code as it stands", Format::ans, "@USER@",
                   grey + "@USER@" + ansi_end},
        FormatCase{"ans names as their text", Format::ans, "@FIRST@, @SYSOP@",
                   grey + "Ann, Bob Smith" + ansi_end},
        FormatCase{"ans bytes a terminal acts on as blanks", Format::ans,
                   std::string("a\x07\x08\x09\x0c\x1b\x00z", 8), grey + "a      z" + ansi_end},
        FormatCase{"ans code page bytes as they are", Format::ans, "\x01\x1f\x7f\xb0\xdb\xff",
                   grey + "\x01\x1f\x7f\xb0\xdb\xff" + ansi_end},
        FormatCase{"ans utf8 glyphs", Format::ans_utf8, "\x07\x1b\x7f\xdb\x81",
                   grey + "\u2022\u2190\u2302\u2588\u00fc" + ansi_end},
        // Ctrl-A: N, the colour letter, H, I, the background's digit.
        FormatCase{"ctrl a bright foreground", Format::ctrl_a, "@0E@x",
                   "\x01N\x01Y\x01H\x01"
                   "0x\x01N"},
        FormatCase{"ctrl a blink and background", Format::ctrl_a, "@9C@x",
                   "\x01N\x01R\x01H\x01I\x01"
                   "4x\x01N"},
        FormatCase{"ctrl a every colour letter", Format::ctrl_a,
                   "@00@a@01@b@02@c@03@d@04@e@05@f@06@g",
                   "\x01N\x01K\x01"
                   "0a\x01N\x01"
                   "B\x01"
                   "0b\x01N\x01G\x01"
                   "0c\x01N\x01"
                   "C\x01"
                   "0d"
                   "\x01N\x01R\x01"
                   "0e\x01N\x01M\x01"
                   "0f\x01N\x01Y\x01"
                   "0g\x01N"},
        FormatCase{"ctrl a clear and pause", Format::ctrl_a, "@CLS@a@PAUSE@",
                   a_grey + "\x01La\x01P\x01N"},
        FormatCase{"ctrl a names as Synchronet's codes", Format::ctrl_a, "@FIRST@ and @sysop@",
                   a_grey + "@FIRST@ and @SYSOP@\x01N"},
        FormatCase{"ctrl a a Ctrl-A shown as it is", Format::ctrl_a, "\x01",
                   a_grey + "\x01"
                            "A\x01N"},
        FormatCase{"ctrl a an at sign parted from the text after it", Format::ctrl_a, "@x@",
                   a_grey + "@" + a_grey + "x@" + a_grey + "\x01N"},
        FormatCase{"ctrl a line ends", Format::ctrl_a, "a\nb", a_grey + "a\r\nb\x01N"},
        // Pipe codes: |00-|15 the foreground, |16-|23 the background, |24-|31
        // the background with the blink bit.
        FormatCase{"pipe bright foreground", Format::pipe, "@0E@x", "|14|16x" + pipe_grey},
        FormatCase{"pipe blink and background", Format::pipe, "@9C@x", "|12|25x" + pipe_grey},
        FormatCase{"pipe grey background", Format::pipe, "@70@x", "|00|23x" + pipe_grey},
        FormatCase{"pipe clear and pause", Format::pipe, "@CLS@a@PAUSE@",
                   pipe_grey + "|CLa|PA" + pipe_grey},
        FormatCase{"pipe a bar parted from the text after it", Format::pipe, "a|07b",
                   pipe_grey + "a|" + pipe_grey + "07b" + pipe_grey},
        FormatCase{"pipe names as their text", Format::pipe, "@FIRST@",
                   pipe_grey + "Ann" + pipe_grey},
        // Plain text: the rows without codes or trailing blanks.
        FormatCase{"txt code page with CR LF", Format::txt,
                   std::string("@0E@x  \r\n\x07y\xdb\x00", 13), "x\r\n y\xdb\r\n"},
        FormatCase{"txt long line goes on in the next row", Format::txt, std::string(81, 'x'),
                   std::string(80, 'x') + "\r\nx\r\n"},
        FormatCase{"txt utf8 with LF", Format::txt_utf8, "@0E@x  \r\n\x07y\xdb",
                   "x\n\u2022y\u2588\n"}),
    case_table::test_name);

// A SAUCE record's field: its bytes at its offset in the record.
std::string field(const std::string& record, std::size_t offset, std::size_t size) {
  return record.substr(offset, size);
}

std::uint32_t number(const std::string& record, std::size_t offset, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;)
    value = value * 256 + static_cast<unsigned char>(record[offset + i]);
  return value;
}

struct Sauced {
  std::string art;     // before the Ctrl-Z
  std::string record;  // the 128 bytes after it
};

Sauced sauced(std::string_view content, const WriterSettings& settings) {
  const std::string bytes = written(Format::ans, content, settings);
  EXPECT_GE(bytes.size(), 129u);
  const std::size_t end = bytes.size() - 129;
  EXPECT_EQ(bytes[end], '\x1a');
  return {bytes.substr(0, end), bytes.substr(end + 1)};
}

TEST(AnsSauce, TellsTitleAuthorDateTypeWidthLinesAndFont) {
  WriterSettings settings;
  settings.today = {2026, 12, 22};
  // One row, two (81 columns), two (80 columns and the line end after the
  // last one, as the PC has it), one without a line end.
  const Sauced ans = sauced("@CLS@@0E@  Winner Of The Week  \r\n" + std::string(81, '-') + "\r\n" +
                                std::string(80, '=') + "\r\nend",
                            settings);
  ASSERT_EQ(ans.record.size(), 128u);
  EXPECT_EQ(field(ans.record, 0, 7), "SAUCE00");
  EXPECT_EQ(field(ans.record, 7, 35), "Winner Of The Week" + std::string(17, ' '));
  EXPECT_EQ(field(ans.record, 42, 20), "QUIBOL" + std::string(14, ' '));
  EXPECT_EQ(field(ans.record, 62, 20), std::string(20, ' '));
  EXPECT_EQ(field(ans.record, 82, 8), "20261222");
  EXPECT_EQ(number(ans.record, 90, 4), ans.art.size());
  EXPECT_EQ(number(ans.record, 94, 1), 1u);   // character data
  EXPECT_EQ(number(ans.record, 95, 1), 1u);   // ANSi
  EXPECT_EQ(number(ans.record, 96, 2), 80u);  // width
  EXPECT_EQ(number(ans.record, 98, 2), 6u);   // lines
  EXPECT_EQ(number(ans.record, 100, 4), 0u);
  EXPECT_EQ(number(ans.record, 104, 1), 0u);  // no comments
  EXPECT_EQ(number(ans.record, 105, 1), 0u);  // blinking, not iCE colours
  EXPECT_EQ(field(ans.record, 106, 22), "IBM VGA" + std::string(15, '\0'));
  EXPECT_TRUE(ans.art.ends_with("\r\nend\x1b[0m")) << ans.art;
}

TEST(AnsSauce, CountsTheLinesSinceTheLastClear) {
  const Sauced ans = sauced("one\r\ntwo\r\n@CLS@three\r\nfour", {});
  EXPECT_EQ(number(ans.record, 98, 2), 2u);
}

TEST(AnsSauce, TakesTheTitleGivenCutToItsField) {
  WriterSettings settings;
  settings.title = "A title given on the command line, longer than 35";
  const Sauced ans = sauced("Winner\r\n", settings);
  EXPECT_EQ(field(ans.record, 7, 35), settings.title.substr(0, 35));
}

TEST(AnsSauce, LooksForTheTitleInTheFirstScreenOnly) {
  const Sauced late = sauced(std::string(25, '\n') + "Late\r\n", {});
  EXPECT_EQ(field(late.record, 7, 35), std::string(35, ' '));
  const Sauced art = sauced("\xdf\xdf 12 \xdb\r\n  \x01 Winner \x02  \r\n", {});
  EXPECT_EQ(field(art.record, 7, 35), "\x01 Winner \x02" + std::string(25, ' '));
}

TEST(AnsSauce, IsLeftOutWhenAsked) {
  EXPECT_EQ(written(Format::ans, "x", without_sauce()), grey + "x" + ansi_end);
  // The UTF-8 art never has one.
  EXPECT_EQ(written(Format::ans_utf8, "x"), grey + "x" + ansi_end);
}

// The rows of the page: what stands between <pre> and </pre>.
std::string page_rows(const std::string& page) {
  const std::size_t start = page.find("<pre>\n");
  const std::size_t end = page.find("</pre>");
  EXPECT_NE(start, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  return page.substr(start + 6, end - start - 6);
}

std::string page_title(const std::string& page) {
  const std::size_t start = page.find("<title>") + 7;
  return page.substr(start, page.find("</title>") - start);
}

TEST(HtmlPage, IsOneDocumentThatFetchesNothing) {
  const std::string page = written(Format::html, "@0E@Winner\r\n");
  EXPECT_EQ(
      page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n", 0), 0u)
      << page;
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                      "style-src 'unsafe-inline'\">"),
            std::string::npos);
  EXPECT_NE(page.find("name=\"viewport\""), std::string::npos);
  for (const char* fetches : {"<script", "src=", "href=", "url(", "@import"})
    EXPECT_EQ(page.find(fetches), std::string::npos) << fetches;
  EXPECT_TRUE(page.ends_with("</span>\n</pre>\n</body>\n</html>\n")) << page;
}

TEST(HtmlPage, HoldsEachRunOfCellsInASpanOfItsColours) {
  const struct {
    const char* what;
    std::string content;
    std::string rows;
  } cases[] = {
      {"runs of one attribute", "@0E@Time <&> @8E@x@1F@  \r\n\r\n",
       "<span class=\"f14 b0\">Time &lt;&amp;&gt; </span><span class=\"f14 b0 k\">x</span>"
       "<span class=\"f15 b1\">  </span>\n\n"},
      {"blanks that show nothing left out", "x   @4F@y@07@ " + std::string(1, '\0') + " \r\n",
       "<span class=\"f7 b0\">x   </span><span class=\"f15 b4\">y</span>\n"},
      {"a long line goes on in the next row", std::string(81, 'x'),
       "<span class=\"f7 b0\">" + std::string(80, 'x') +
           "</span>\n<span class=\"f7 b0\">x</span>\n"},
      {"clear and pause leave no trace", "a@CLS@b@PAUSE@c",
       "<span class=\"f7 b0\">a</span>\n<span class=\"f7 b0\">bc</span>\n"},
      {"the glyphs of code page 437", "\x01\x7f\xb0\xff",
       "<span class=\"f7 b0\">\u263a\u2302\u2591\u00a0</span>\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(page_rows(written(Format::html, c.content)), c.rows) << c.what;
}

TEST(HtmlPage, TakesItsTitleFromTheFirstLineThatHoldsALetter) {
  const struct {
    const char* what;
    std::string content;
    const char* given;  // the title the sysop gives, if any
    std::string title;
  } cases[] = {
      {"the first line with a letter", "@CLS@\xdf\xdf 12\r\n  @0C@Winner <1> @0E@Week  \r\nnext",
       nullptr, "Winner &lt;1&gt; Week"},
      {"a title given", "Winner\r\n", "My <page>", "My &lt;page&gt;"},
      {"no letter at all", "\xdf\xdb 123 \r\n", nullptr, "Bulletin"},
      {"a letter after the first screen only", std::string(25, '\n') + "Late\n", nullptr,
       "Bulletin"},
      {"an empty file", "", nullptr, "Bulletin"},
  };
  for (const auto& c : cases) {
    WriterSettings settings;
    if (c.given)
      settings.title = c.given;
    EXPECT_EQ(page_title(written(Format::html, c.content, settings)), c.title) << c.what;
  }
}

TEST(HtmlPage, KeepsTheRowsThatWaitedForTheTitle) {
  std::string content;
  for (int row = 1; row <= 30; ++row)
    content += (row == 28 ? "Late" : "-") + std::string("\r\n");
  const std::string rows = page_rows(written(Format::html, content));
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 30);
  EXPECT_NE(rows.find(">Late<"), std::string::npos);
}

}  // namespace
}  // namespace quibol
