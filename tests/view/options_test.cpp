#include "view/view_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "support/raised.h"
#include "view/formats.h"

namespace quibol {
namespace {

struct OptionsCase {
  std::vector<std::string> arguments;
  std::string path;
  std::string first;
  std::string sysop;
};

TEST(ViewOptions, TakeTheFileAndTheNames) {
  const std::vector<OptionsCase> cases = {
      {{"QUIBOL.BUL"}, "QUIBOL.BUL", "Caller", "Sysop"},
      {{"--first", "Ann", "--sysop", "Bob Smith", "b.bul"}, "b.bul", "Ann", "Bob Smith"},
      {{"b.bul", "--sysop=Walt"}, "b.bul", "Caller", "Walt"},
      {{"--first=", "b.bul"}, "b.bul", "", "Sysop"},
      {{"--first", "Jos\xC3\xA9", "b.bul"}, "b.bul", "Jos\x82", "Sysop"},
      {{"--", "--odd name"}, "--odd name", "Caller", "Sysop"},
  };
  for (const OptionsCase& c : cases) {
    const ViewOptions options = parse_view_options(c.arguments);
    EXPECT_EQ(options.path, c.path);
    EXPECT_EQ(options.names.first, c.first);
    EXPECT_EQ(options.names.sysop, c.sysop);
    EXPECT_EQ(options.asked, ProgramQuery::none);
  }
}

struct FormatOptionsCase {
  std::vector<std::string> arguments;
  std::optional<Format> format;
  std::string output;
  bool sauce;
  std::string title;  // code page 437
  std::string path;
};

TEST(ViewOptions, TakeAFormatWhereItGoesAndItsExtras) {
  const std::vector<FormatOptionsCase> cases = {
      {{"QUIBOL.BUL"}, std::nullopt, "", true, "", "QUIBOL.BUL"},
      {{"--to", "html", "b.bul"}, Format::html, "", true, "", "b.bul"},
      {{"--to=ans-utf8", "-"}, Format::ans_utf8, "", true, "", "-"},
      {{"--to", "ans", "--no-sauce", "--output", "out.ans", "b"},
       Format::ans,
       "out.ans",
       false,
       "",
       "b"},
      {{"b", "--output=web/q.html", "--to", "html", "--title",
        "Ca\xC3\xA7"
        "a"},
       Format::html,
       "web/q.html",
       true,
       "Ca\x87"
       "a",
       "b"},
      {{"--to", "ans", "--title=Week", "b"}, Format::ans, "", true, "Week", "b"},
      {{"--to", "ctrl-a", "b"}, Format::ctrl_a, "", true, "", "b"},
      {{"--to", "pipe", "b"}, Format::pipe, "", true, "", "b"},
      {{"--to", "txt", "b"}, Format::txt, "", true, "", "b"},
      {{"--to", "txt-utf8", "b"}, Format::txt_utf8, "", true, "", "b"},
  };
  for (const FormatOptionsCase& c : cases) {
    const ViewOptions options = parse_view_options(c.arguments);
    const std::string what = testing::PrintToString(c.arguments);
    EXPECT_EQ(options.format, c.format) << what;
    EXPECT_EQ(options.output, c.output) << what;
    EXPECT_EQ(options.sauce, c.sauce) << what;
    EXPECT_EQ(options.title, c.title) << what;
    EXPECT_EQ(options.path, c.path) << what;
  }
}

// The help wins over the version wherever either stands before "--".
TEST(ViewOptions, HelpAndVersionNeedNoFile) {
  const std::vector<std::pair<std::vector<std::string>, ProgramQuery>> cases = {
      {{"--help"}, ProgramQuery::help},          {{"/?"}, ProgramQuery::help},
      {{"-h", "x.bul"}, ProgramQuery::help},     {{"x.bul", "/?"}, ProgramQuery::help},
      {{"--version"}, ProgramQuery::version},    {{"x.bul", "--version"}, ProgramQuery::version},
      {{"--version", "/?"}, ProgramQuery::help}, {{"--help", "--version"}, ProgramQuery::help},
  };
  for (const auto& [arguments, asked] : cases) {
    EXPECT_EQ(parse_view_options(arguments).asked, asked) << testing::PrintToString(arguments);
  }
  const ViewOptions file = parse_view_options({"--", "/?"});
  EXPECT_EQ(file.asked, ProgramQuery::none);
  EXPECT_EQ(file.path, "/?");
}

TEST(ViewOptions, RefuseWhatIsNotAViewCommandLine) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a.bul", "b.bul"},
      {"--first"},
      {"a.bul", "--sysop"},
      {"--colour", "a.bul"},
      {"-x", "a.bul"},
      {"--to", "gif", "a.bul"},
      {"--to", "ANS", "a.bul"},
      {"a.bul", "--to"},
      {"--output", "x", "a.bul"},
      {"--to", "html", "--output=", "a.bul"},
      {"--no-sauce", "a.bul"},
      {"--no-sauce", "--to", "html", "a.bul"},
      {"--title", "t", "a.bul"},
      {"--title", "t", "--to", "txt", "a.bul"},
      {"--to", "ans", "--no-sauce", "--title", "t", "a.bul"},
  };
  for (const auto& arguments : cases) {
    const std::optional<Error> error = error_raised([&] { parse_view_options(arguments); });
    ASSERT_TRUE(error) << "accepted " << testing::PrintToString(arguments);
    EXPECT_EQ(error->kind(), ErrorKind::illegal_argument);
    EXPECT_FALSE(error->detail().empty());
  }
}

}  // namespace
}  // namespace quibol
