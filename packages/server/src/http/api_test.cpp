#include "http/api.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace korvane::server {
namespace {

class FakeAuthenticator : public RequestAuthenticator {
 public:
  bool required = true;
  bool key_exists = true;
  bool key_required() const override { return required; }
  bool has_key() const override { return key_exists; }
  bool accepts_request(const HttpRequest& request) const override {
    return request.header("authorization") == "Bearer good";
  }
  bool accepts_socket(const HttpRequest& request) override { return accepts_request(request); }
};

class ApiTest : public ::testing::Test {
 protected:
  ApiTest() : origins({"korvane://localhost"}, "127.0.0.1", 3000), api(router, origins, auth) {
    router.add({.method = Method::get,
                .pattern = "/api/open",
                .access = Access::open,
                .handler = [](const RequestContext&) -> Result<HttpResponse> {
                  return json_response({{"open", true}});
                }});
    router.add({.method = Method::post,
                .pattern = "/api/items/{id}",
                .handler = [](const RequestContext& context) -> Result<HttpResponse> {
                  auto body = context.object_body();
                  if (!body) return fail(body.error());
                  if (context.param("id") == "missing")
                    return fail(Status::not_found("No item missing"));
                  if (context.param("id") == "disk")
                    return fail(Status::io_error("disk full at /secret/path"));
                  if (context.param("id") == "throw") throw std::runtime_error("boom /secret/path");
                  return json_response({{"id", context.param("id")}, {"body", *body}});
                },
                .body_limit = 64});
  }

  HttpResponse call(Method method, const std::string& target, std::string body = {},
                    HeaderList headers = {{"authorization", "Bearer good"}}) {
    HttpRequest request;
    request.method = method;
    request.target = target;
    request.headers = std::move(headers);
    request.body = std::move(body);
    EXPECT_TRUE(request.parse_target());
    return api.handle(request);
  }

  Router router;
  OriginPolicy origins;
  FakeAuthenticator auth;
  Api api;
};

TEST_F(ApiTest, MapsOutcomesToStatusesWithoutLeakingInternals) {
  static const struct {
    const char* target;
    std::string body;
    int status;
    const char* message;
  } cases[] = {
      {"/api/items/7", R"({"a":1})", 200, nullptr},
      {"/api/items/7", "", 200, nullptr},
      {"/api/items/7", "{oops", 400, "The request body is not valid JSON"},
      {"/api/items/7", "\"text\"", 400, "The request body must be a JSON object"},
      {"/api/items/7", std::string(65, ' '), 413, "The request body is too large"},
      {"/api/items/missing", "", 404, "No item missing"},
      {"/api/items/disk", "", 500, "Internal server error"},
      {"/api/items/throw", "", 500, "Internal server error"},
  };
  for (const auto& c : cases) {
    const auto response = call(Method::post, c.target, c.body);
    EXPECT_EQ(response.status, c.status) << c.target << " " << response.body;
    EXPECT_EQ(response.body.find("/secret/path"), std::string::npos);
    if (c.message) {
      EXPECT_EQ(nlohmann::json::parse(response.body)["message"], c.message) << c.target;
    }
  }
}

TEST_F(ApiTest, ChecksTheKeyOnlyWhereRequired) {
  EXPECT_EQ(call(Method::post, "/api/items/1", "", {}).status, 401);
  EXPECT_EQ(call(Method::get, "/api/open", "", {}).status, 200);
  auth.required = false;
  EXPECT_EQ(call(Method::post, "/api/items/1", "", {}).status, 200);
}

TEST_F(ApiTest, AnswersCorsForAllowedOriginsAndRefusesOthers) {
  auto allowed = call(Method::get, "/api/open", "", {{"origin", "korvane://localhost"}});
  EXPECT_EQ(allowed.status, 200);
  auto header = [](const HttpResponse& response, const std::string& name) {
    for (const auto& [key, value] : response.headers) {
      if (key == name) return value;
    }
    return std::string();
  };
  EXPECT_EQ(header(allowed, "Access-Control-Allow-Origin"), "korvane://localhost");
  // The server's own page needs no CORS but is allowed.
  EXPECT_EQ(call(Method::get, "/api/open", "", {{"origin", "http://127.0.0.1:3000"}}).status, 200);
  EXPECT_EQ(call(Method::get, "/api/open", "", {{"origin", "http://127.0.0.1:3001"}}).status, 403);
  auto preflight = call(Method::options, "/api/items/3", "",
                        {{"origin", "korvane://localhost"},
                         {"access-control-request-method", "POST"},
                         {"access-control-request-private-network", "true"}});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(header(preflight, "Access-Control-Allow-Private-Network"), "true");
}

TEST_F(ApiTest, HeadUsesTheGetRouteAndOmitsTheBody) {
  const auto response = call(Method::head, "/api/open");
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.omit_body);
  EXPECT_FALSE(response.body.empty());
}

TEST_F(ApiTest, KnowsEachRoutesBodyLimit) {
  EXPECT_EQ(api.body_limit(Method::post, "/api/items/9?x=1"), 64u);
  EXPECT_EQ(api.body_limit(Method::get, "/api/unknown"), default_body_limit);
}

}  // namespace
}  // namespace korvane::server
