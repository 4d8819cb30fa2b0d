#include "search/workspace_search.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

TEST(WorkspaceSearchTest, UserTextBecomesQuotedPrefixTerms) {
  static const struct {
    const char* text;
    const char* query;  // null: nothing to search
  } cases[] = {
      {"unreal", "\"unreal\"*"},
      {"  Unreal   engine ", "\"Unreal\"* \"engine\"*"},
      {"C++ / C#", "\"C\"* \"C\"*"},
      {"\"unreal\" OR -x*", "\"unreal\"* \"OR\"* \"x\"*"},
      {"title:epic NEAR(a b)", "\"title\"* \"epic\"* \"NEAR\"* \"a\"* \"b\"*"},
      {"Pokémon", "\"Pokémon\"*"},
      {"*:-()\"", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto query = full_text_query(c.text);
    if (c.query == nullptr) {
      EXPECT_FALSE(query.has_value()) << c.text;
    } else {
      EXPECT_EQ(query.value_or("<none>"), c.query) << c.text;
    }
  }
}

}  // namespace
}  // namespace korvane::server
