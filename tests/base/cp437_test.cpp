#include "base/cp437.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quibol {
namespace {

struct TextCase {
  std::string utf8;
  std::string cp437;
};

TEST(Utf8ToCp437, TakesEveryGlyphThePcHas) {
  const std::vector<TextCase> cases = {
      {"Walter", "Walter"},
      {"Jos\xC3\xA9", "Jos\x82"},        // é
      {"\xC3\x9F", "\xE1"},              // ß is the PC's beta
      {"\xE2\x96\x80", "\xDF"},          // upper half block
      {"\xE2\x98\xBA", "\x01"},          // smiling face
      {"\xE2\x82\xAC uro", "? uro"},     // the euro sign has no glyph
      {"\xF0\x9F\x98\x80", "?"},         // nor has an emoji
      {"Ren\xE9", "Ren\xE9"},            // not UTF-8: taken as it is
      {"cut \xE2\x96", "cut \xE2\x96"},  // a sequence cut short
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(utf8_to_cp437(c.utf8), c.cp437) << c.utf8;
}

// Names are spelt in characters, not in glyphs: the control bytes stay
// themselves, and only what code page 437 has comes back as a DOS name.
TEST(DosNames, GoBetweenCodePage437AndUtf8) {
  const std::vector<TextCase> both_ways = {
      {"17.DAT", "17.DAT"},
      {"G\xC3\x84STE", "G\x8ESTE"},      // Ä
      {"\xC3\xA6\xC3\x86", "\x91\x92"},  // æ Æ
      {"\xC3\x9F", "\xE1"},              // ß
      {"TAB\tIN", "TAB\tIN"},            // a control byte is no glyph here
  };
  for (const TextCase& c : both_ways) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(dos_name_to_utf8(c.cp437), c.utf8);
    EXPECT_EQ(dos_spelling_of(c.utf8), c.cp437);
  }
  // A character the PC has no letter or sign for is no DOS character; a name
  // that is not UTF-8 has the bytes of code page 437 already.
  EXPECT_EQ(dos_spelling_of("\xE2\x82\xAC uro"), "? uro");
  EXPECT_EQ(dos_spelling_of("\xE2\x98\xBA"), "?");
  EXPECT_EQ(dos_spelling_of("Ren\xE9"), "Ren\xE9");
  EXPECT_EQ(dos_spelling_of("cut \xC3"), "cut \xC3");
}

TEST(HostBytes, AreShownAsUtf8WithTheOtherBytesEscaped) {
  EXPECT_EQ(escaped_unless_utf8("/srv/bbs/G\xC3\x84STE"), "/srv/bbs/G\xC3\x84STE");
  EXPECT_EQ(escaped_unless_utf8("/srv/bbs/G\x8ESTE"), "/srv/bbs/G\\x8ESTE");
  EXPECT_EQ(escaped_unless_utf8("cut \xE2\x96"), "cut \\xE2\\x96");
}

}  // namespace
}  // namespace quibol
