#include "view/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "support/raised.h"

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
