#include "http/http_types.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

TEST(HttpTypesTest, ParsesTargetsIntoPathAndDecodedQuery) {
  static const struct {
    const char* target;
    bool ok;
    const char* path;
    const char* q;
  } cases[] = {
      {"/api/search?q=unreal+engine", true, "/api/search", "unreal engine"},
      {"/api/search?q=C%2B%2B&limit=5", true, "/api/search", "C++"},
      {"/api/search?&&q=a=b", true, "/api/search", "a=b"},
      {"/api/search?q=", true, "/api/search", ""},
      {"/api/search?q=%zz", false, "", ""},
      {"/api/%", false, "", ""},
      {"api/no-slash", false, "", ""},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.target = c.target;
    ASSERT_EQ(request.parse_target(), c.ok) << c.target;
    if (!c.ok) continue;
    EXPECT_EQ(request.path, c.path) << c.target;
    EXPECT_EQ(request.query_value("q").value_or("<none>"), c.q) << c.target;
  }
}

TEST(HttpTypesTest, ReadsOneCookieAmongMany) {
  HttpRequest request;
  request.headers = {{"cookie", "kor-theme=business; kor_api_key=\"korvane_abc%2D1\" ;x=1"}};
  EXPECT_EQ(request.cookie("kor_api_key"), "korvane_abc-1");
  EXPECT_EQ(request.cookie("kor-theme"), "business");
  EXPECT_EQ(request.cookie("kor-locale"), std::nullopt);
  EXPECT_EQ(request.cookie("api_key"), std::nullopt);
}

}  // namespace
}  // namespace korvane::server
