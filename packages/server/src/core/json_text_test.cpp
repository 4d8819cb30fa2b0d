#include "core/json_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvane::server {
namespace {

std::string nested(int depth, const std::string& inner = "1") {
  return std::string(static_cast<std::size_t>(depth), '[') + inner +
         std::string(static_cast<std::size_t>(depth), ']');
}

TEST(JsonTextTest, RefusesNestingPastTheLimitOnly) {
  static const struct {
    std::string text;
    bool accepted;
    const char* problem;  // part of the message when refused
  } cases[] = {
      {nested(json_depth_limit), true, nullptr},
      {nested(json_depth_limit + 1), false, "nests deeper than 64 levels"},
      {nested(100000), false, "nests deeper"},
      {"{\"a\":" + nested(json_depth_limit - 1) + "}", true, nullptr},
      {"{\"a\":" + nested(json_depth_limit) + "}", false, "nests deeper"},
      // Brackets inside strings, escaped quotes included, are text, not nesting.
      {"\"" + std::string(500, '[') + "\"", true, nullptr},
      {"[\"\\\"" + std::string(500, '{') + "\"]", true, nullptr},
      {"[" + std::string(300, ']'), false, "is not valid JSON"},
      {"{oops", false, "is not valid JSON"},
      {"", false, "is not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    auto parsed = parse_json(c.text, "The body");
    EXPECT_EQ(parsed.has_value(), c.accepted);
    if (!c.accepted && !parsed) {
      EXPECT_NE(parsed.error().message().find(c.problem), std::string::npos)
          << parsed.error().message();
      EXPECT_TRUE(parse_json_or_discarded(c.text).is_discarded());
    }
  }
}

}  // namespace
}  // namespace korvane::server
