#include "view/display_file.h"
#include "support/case_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quibol {
namespace {

using case_table::PrintTo;

// Writes what the file asks of the screen as a short script:
// T(text) L A(XY) C P.
class ScriptScreen : public DisplayScreen {
 public:
  void show(const Text& text) override { script += "T(" + text + ")"; }
  void line_end() override { script += "L"; }
  void set_attribute(unsigned char attribute) override {
    char code[8];
    std::snprintf(code, sizeof code, "A(%02X)", attribute);
    script += code;
  }
  void clear() override { script += "C"; }
  void pause() override { script += "P"; }

  std::string script;
};

struct CodeCase {
  const char* what;
  std::string content;
  std::string script;
};

class DisplayFileCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(DisplayFileCodes, AsksTheScreenInOrder) {
  ScriptScreen screen;
  show_display_file(GetParam().content, CallerNames{"Ann", "Bob Smith"}, screen);
  EXPECT_EQ(screen.script, GetParam().script);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, DisplayFileCodes,
    testing::Values(
        CodeCase{"plain text", "Hello there", "T(Hello there)"},
        CodeCase{"colour before text", "@0E@Time Won @0F@30", "A(0E)T(Time Won )A(0F)T(30)"},
        CodeCase{"blink bit of the background", "@8E@NO WINNER!", "A(8E)T(NO WINNER!)"},
        CodeCase{"background and foreground", "@1F@x", "A(1F)T(x)"},
        CodeCase{"hex digits in lower case", "@0e@x@ff@", "A(0E)T(x)A(FF)"},
        CodeCase{"clear then colour", "@CLS@@0C@----", "CA(0C)T(----)"},
        CodeCase{"pause in the middle", "one@PAUSE@two", "T(one)PT(two)"},
        CodeCase{"names in any case", "@cls@@Pause@", "CP"},
        CodeCase{"first name and sysop run on with the text", "@0F@@FIRST@@0E@, @SYSOP@ @0B@has",
                 "A(0F)T(Ann)A(0E)T(, Bob Smith )A(0B)T(has)"},
        CodeCase{"unknown code as it stands", "@USER@ here", "T(@USER@ here)"},
        CodeCase{"unknown code before a real one", "@FOO@0E@x", "T(@FOO)A(0E)T(x)"},
        CodeCase{"three hex digits are no colour", "@0EE@", "T(@0EE@)"},
        CodeCase{"non-hex digits are no colour", "@0G@", "T(@0G@)"},
        CodeCase{"lone at sign", "mail me @ home", "T(mail me @ home)"},
        CodeCase{"at sign at the very end", "total@", "T(total@)"},
        CodeCase{"two at signs then a code", "@@0E@x", "T(@)A(0E)T(x)"},
        CodeCase{"a code does not span lines", "@0E\r\n@x", "T(@0E)LT(@x)"},
        CodeCase{"CR LF, LF and CR each end a line", "a\r\nb\nc\rd\r\n", "T(a)LT(b)LT(c)LT(d)L"},
        CodeCase{"empty lines", "\r\n\r\n", "LL"},
        CodeCase{"byte 26 ends the file", "end\x1a@CLS@more", "T(end)"},
        CodeCase{"code page 437 bytes pass as they are", "\xDF\xDB\xB0 \x01",
                 "T(\xDF\xDB\xB0 \x01)"}),
    case_table::test_name);

// The same script with the text of neighbouring show()s joined: how a file
// read in blocks is shown is free to cut a text where a block ends.
class JoinedScript : public ScriptScreen {
 public:
  void show(const Text& text) override {
    if (script.ends_with(")") && last_was_text_) {
      script.insert(script.size() - 1, text);
    } else {
      ScriptScreen::show(text);
    }
    last_was_text_ = true;
  }
  void line_end() override {
    other();
    ScriptScreen::line_end();
  }
  void set_attribute(unsigned char attribute) override {
    other();
    ScriptScreen::set_attribute(attribute);
  }
  void clear() override {
    other();
    ScriptScreen::clear();
  }
  void pause() override {
    other();
    ScriptScreen::pause();
  }

 private:
  void other() { last_was_text_ = false; }
  bool last_was_text_ = false;
};

std::string joined_script(const std::vector<std::string_view>& blocks) {
  JoinedScript screen;
  DisplayFileReader reader(CallerNames{"Ann", "Bob Smith"}, screen);
  for (const std::string_view block : blocks)
    reader.read(block);
  reader.end();
  return screen.script;
}

// Every code and line end that a block's end cuts in two is read as it is
// read whole: at every cut, and one byte at a time.
TEST_P(DisplayFileCodes, ReadInBlocksAsWhole) {
  const std::string& content = GetParam().content;
  const std::string whole = joined_script({content});
  for (std::size_t cut = 1; cut < content.size(); ++cut) {
    const std::string_view all(content);
    EXPECT_EQ(joined_script({all.substr(0, cut), all.substr(cut)}), whole) << "cut at " << cut;
  }
  std::vector<std::string_view> bytes;
  for (std::size_t at = 0; at < content.size(); ++at)
    bytes.push_back(std::string_view(content).substr(at, 1));
  EXPECT_EQ(joined_script(bytes), whole);
}

// Every byte after a byte 26 is left unread, in the block that holds it and
// in every one after.
TEST(DisplayFileBlocks, StopAtByte26) {
  ScriptScreen screen;
  DisplayFileReader reader(CallerNames{}, screen);
  reader.read("one\r\ntw");
  EXPECT_FALSE(reader.done());
  reader.read("o\x1a@CLS@");
  EXPECT_TRUE(reader.done());
  reader.read("three");
  reader.end();
  EXPECT_EQ(screen.script, "T(one)LT(tw)T(o)");
}

// A screen with codes of its own for the names gets them as codes, in
// their place among the rest.
class NamingScript final : public ScriptScreen, public NameCodes {
 public:
  void name(CallerName which) override { script += which == CallerName::first ? "F" : "S"; }
};

TEST(DisplayFileNames, ReachAScreenWithNameCodesAsCodes) {
  NamingScript screen;
  show_display_file("@0F@@FIRST@@0E@, @sysop@ has", CallerNames{"Ann", "Bob"}, screen);
  EXPECT_EQ(screen.script, "A(0F)FA(0E)T(, )ST( has)");
}

TEST(DisplayFileNames, AreShownAsTheyAreNotReadForCodes) {
  ScriptScreen screen;
  show_display_file("@FIRST@|@SYSOP@", CallerNames{"@CLS@", "@0E@"}, screen);
  EXPECT_EQ(screen.script, "T(@CLS@|@0E@)");
}

TEST(DisplayFileNames, DefaultToCallerAndSysop) {
  ScriptScreen screen;
  show_display_file("@FIRST@ @SYSOP@", CallerNames{}, screen);
  EXPECT_EQ(screen.script, "T(Caller Sysop)");
}

}  // namespace
}  // namespace quibol
