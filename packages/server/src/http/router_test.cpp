#include "http/router.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

Router sample_router() {
  Router router;
  for (auto [method, pattern] : std::initializer_list<std::pair<Method, const char*>>{
           {Method::get, "/api/studios"},
           {Method::get, "/api/studios/{id}"},
           {Method::put, "/api/studios/{id}"},
           {Method::get, "/api/studios/analytics"},
           {Method::get, "/api/automation/screenshots/{runId}/{fileName}"},
       }) {
    router.add({.method = method, .pattern = pattern, .handler = [](const RequestContext&) {
                  return Result<HttpResponse>(no_content());
                }});
  }
  return router;
}

TEST(RouterTest, MatchesPatternsAndPrefersStaticSegments) {
  const auto router = sample_router();
  static const struct {
    Method method;
    const char* path;
    const char* pattern;  // null: no route
    const char* id;
  } cases[] = {
      {Method::get, "/api/studios", "/api/studios", ""},
      {Method::get, "/api/studios/", "/api/studios", ""},
      {Method::get, "/api/studios/analytics", "/api/studios/analytics", ""},
      {Method::get, "/api/studios/riot-games", "/api/studios/{id}", "riot-games"},
      {Method::get, "/api/studios/a%20b", "/api/studios/{id}", "a b"},
      {Method::get, "/api/studios/a%2Fb", "/api/studios/{id}", "a/b"},
      {Method::put, "/api/studios/analytics", "/api/studios/{id}", "analytics"},
      {Method::get, "/api/studios/x/y", nullptr, ""},
      {Method::get, "/api/studio", nullptr, ""},
      {Method::get, "/api/studios//", nullptr, ""},
      {Method::get, "/api/studios/a%zz", nullptr, ""},
  };
  for (const auto& c : cases) {
    const auto match = router.match(c.method, c.path);
    if (c.pattern == nullptr) {
      EXPECT_EQ(match.route, nullptr) << c.path;
      continue;
    }
    ASSERT_NE(match.route, nullptr) << c.path;
    EXPECT_EQ(match.route->pattern, c.pattern) << c.path;
    const HttpRequest request;
    RequestContext context(request, match.params);
    EXPECT_EQ(context.param("id"), c.id) << c.path;
  }
}

TEST(RouterTest, ReportsTheMethodsAPathAllows) {
  const auto router = sample_router();
  const auto match = router.match(Method::del, "/api/studios/42");
  EXPECT_EQ(match.route, nullptr);
  EXPECT_EQ(match.allowed, (std::vector<Method>{Method::get, Method::put}));
  const auto two = router.match(Method::get, "/api/automation/screenshots/run-1/shot%201.png");
  ASSERT_NE(two.route, nullptr);
  const HttpRequest request;
  RequestContext context(request, two.params);
  EXPECT_EQ(context.param("runId"), "run-1");
  EXPECT_EQ(context.param("fileName"), "shot 1.png");
}

TEST(RouterTest, RefusesDuplicateRoutes) {
  Router router = sample_router();
  EXPECT_THROW(router.add({.method = Method::get, .pattern = "/api/studios"}), std::logic_error);
}

}  // namespace
}  // namespace korvane::server
