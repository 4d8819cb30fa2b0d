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

}  // namespace
}  // namespace korvane::server
