#include "view/display_file.h"
#include "support/case_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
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
