#include "http/api.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace korvane::server {
namespace {

class FakeAuthenticator : public RequestAuthenticator {
 public:
  bool required = true;
  bool set_up = true;
  bool key_required() const override { return required; }
  bool was_set_up() const override { return set_up; }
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

  // A request as a connection hands it on, its target parsed.
  static HttpRequest request_of(Method method, const std::string& target, HeaderList headers,
                                std::string body = {}) {
    HttpRequest request;
    request.method = method;
    request.target = target;
    request.headers = std::move(headers);
    request.body = std::move(body);
    EXPECT_TRUE(request.parse_target());
    return request;
  }

  HttpResponse call(Method method, const std::string& target, std::string body = {},
                    HeaderList headers = {{"authorization", "Bearer good"}}) {
    return api.handle(request_of(method, target, std::move(headers), std::move(body)));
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

// What the header alone decides, before any body is read.
TEST_F(ApiTest, AdmitsOnTheHeaderAlone) {
  static const struct {
    const char* name;
    Method method;
    const char* target;
    HeaderList headers;
    int refusal;  // 0 when admitted
    std::size_t body_limit;
  } cases[] = {
      {"key", Method::post, "/api/items/9?x=1", {{"authorization", "Bearer good"}}, 0, 64},
      {"no key", Method::post, "/api/items/9", {}, 401, 0},
      {"wrong key", Method::post, "/api/items/9", {{"authorization", "Bearer bad"}}, 401, 0},
      {"foreign origin",
       Method::post,
       "/api/items/9",
       {{"authorization", "Bearer good"}, {"origin", "https://evil.example"}},
       403,
       0},
      {"foreign host",
       Method::post,
       "/api/items/9",
       {{"authorization", "Bearer good"}, {"host", "evil.example:3000"}},
       403,
       0},
      {"open route without key", Method::post, "/api/large-open", {}, 0,
       unauthenticated_body_limit},
      {"open route with key", Method::post, "/api/large-open", {{"authorization", "Bearer good"}},
       0, 8 * 1024 * 1024},
      {"unknown route", Method::post, "/api/unknown", {}, 0, unauthenticated_body_limit},
      {"preflight", Method::options, "/api/items/9", {{"origin", "korvane://localhost"}}, 0,
       unauthenticated_body_limit},
  };
  router.add({.method = Method::post,
              .pattern = "/api/large-open",
              .access = Access::open,
              .handler = [](const RequestContext&) -> Result<HttpResponse> { return no_content(); },
              .body_limit = 8 * 1024 * 1024,
              .slow = true});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto admission = api.admit(request_of(c.method, c.target, c.headers));
    EXPECT_EQ(admission.refusal ? admission.refusal->status : 0, c.refusal);
    if (!admission.refusal) {
      EXPECT_EQ(admission.body_limit, c.body_limit);
    }
  }
  const auto slow = api.admit(request_of(Method::post, "/api/large-open", {}));
  ASSERT_TRUE(slow.route);
  EXPECT_TRUE(slow.route->route->slow);
}

// A connection routes and checks the header once (admit) and then runs the request on that
// route (answer): the answer must be the one the whole request gets from handle().
TEST_F(ApiTest, AnAdmittedRequestIsAnsweredAsTheWholeRequestWouldBe) {
  static const struct {
    const char* name;
    Method method;
    const char* target;
    const char* body;
    HeaderList headers;
  } cases[] = {
      {"parameters and body",
       Method::post,
       "/api/items/7",
       R"({"a":1})",
       {{"authorization", "Bearer good"}, {"origin", "korvane://localhost"}}},
      {"handler failure", Method::post, "/api/items/throw", "", {{"authorization", "Bearer good"}}},
      {"handler refusal",
       Method::post,
       "/api/items/missing",
       "",
       {{"authorization", "Bearer good"}}},
      {"open route, no key", Method::get, "/api/open", "", {}},
      {"HEAD", Method::head, "/api/open", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = request_of(c.method, c.target, c.headers);
    auto admission = api.admit(request);
    ASSERT_FALSE(admission.refusal);
    ASSERT_TRUE(admission.route);
    request.body = c.body;
    const auto admitted = api.answer(request, std::move(*admission.route));
    const auto whole = api.handle(request);
    EXPECT_EQ(admitted.status, whole.status);
    EXPECT_EQ(admitted.body, whole.body);
    EXPECT_EQ(admitted.headers, whole.headers);
    EXPECT_EQ(admitted.omit_body, whole.omit_body);
  }
}

TEST_F(ApiTest, FirstRunRoutesCloseForGoodOnceTheWorkspaceWasSetUp) {
  router.add({.method = Method::post,
              .pattern = "/api/first-run",
              .access = Access::open_until_first_key,
              .handler = [](const RequestContext&) -> Result<HttpResponse> { return no_content(); }});
  auth.set_up = false;
  EXPECT_EQ(call(Method::post, "/api/first-run", "", {}).status, 204);
  auth.set_up = true;  // set up, then every key revoked: still closed
  EXPECT_EQ(call(Method::post, "/api/first-run", "", {}).status, 401);
  EXPECT_EQ(call(Method::post, "/api/first-run").status, 204);
}

}  // namespace
}  // namespace korvane::server
