#include "core/text.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

TEST(TextTest, FindsWholeTerms) {
  static const struct {
    const char* text;
    const char* term;
    bool found;
  } cases[] = {
      {"senior c++ programmer", "c++", true},
      {"c++/c# and lua", "c#", true},
      {"c++17 experience", "c++", true},  // the term ends in a symbol: no edge to check
      {"team lead", "ea", false},
      {"ea sports", "ea", true},
      {"unreal engine 5", "unreal engine", true},
      {"thinking studio", "king", false},
      {"king.com", "king", true},
      {"anything", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(contains_term(c.text, c.term), c.found) << c.text << " / " << c.term;
  }
}

TEST(TextTest, SlugsCollapsesAndTruncates) {
  EXPECT_EQ(slugify("Riot Games!"), "riot-games");
  EXPECT_EQ(slugify("  --Ubisoft  Montréal--"), "ubisoft-montr-al");
  EXPECT_EQ(slugify("???"), "");
  EXPECT_EQ(collapse_spaces("  a \t b\n\nc "), "a b c");
  EXPECT_EQ(truncate_utf8("héllo", 2), "hé");
  EXPECT_EQ(truncate_utf8("abc", 5), "abc");
}

TEST(TextTest, ComparesIgnoringCase) {
  EXPECT_TRUE(equals_ignoring_case("Content-Length", "content-LENGTH"));
  EXPECT_FALSE(equals_ignoring_case("Content-Length", "Content-Lengths"));  // a prefix
  EXPECT_FALSE(equals_ignoring_case("Vary", "Varz"));
  EXPECT_TRUE(equals_ignoring_case("", ""));
}

TEST(TextTest, KnowsWebAddresses) {
  static const struct {
    const char* text;
    bool web;
  } cases[] = {
      {"https://boards.example/jobs/1", true},
      {"HTTP://Boards.Example/1?a=b#c", true},
      {"javascript:alert(1)", false},
      {"JaVaScRiPt:alert(1)", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"vbscript:msgbox", false},
      {"//evil.example/job", false},
      {"https://", false},
      {"https://ok.example/job 1", false},
      {"https://ok.example/\x01job", false},
      {"https://ok.example/\njob", false},
      {"ftp://files.example/job", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_web_url(c.text), c.web) << c.text;
}

}  // namespace
}  // namespace korvane::server
