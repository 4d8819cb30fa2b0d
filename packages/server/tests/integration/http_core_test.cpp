/*
 * Runs a server and checks how its HTTP layer treats requests before and around the routes: origin
 * and host checks, error answers, body limits, HEAD, several requests on one connection, and
 * clients that stall or break off. The HttpCoreTest fixture starts one server and mints one key
 * per test, then sends either whole requests through the fixture helpers or hand-written bytes
 * through RawConnection. The startup test needs no running server, so its fixture skips that setup
 * and launches its own processes with bad settings, expecting each to fail.
 */
#include <sys/stat.h>

#include "support/raw_connection.hpp"
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

class HttpCoreTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
  }
  // Sent either as a bearer token or as the value of the kor_api_key cookie.
  std::string key;
};

// The preflight requests carry no key, as browsers send them without credentials, so they must be
// answered without one.
TEST_F(HttpCoreTest, PreflightAnswersAllowedOriginsOnly) {
  for (const char* origin :
       {"korvane://localhost", "http://127.0.0.1:3001", "http://localhost:3001"}) {
    auto answer = send("OPTIONS", "/api/settings", "",
                       {{"Origin", origin},
                        {"Access-Control-Request-Method", "PUT"},
                        {"Access-Control-Request-Headers", "authorization, content-type"}});
    EXPECT_EQ(answer.status, 204) << origin;
    // The origin is echoed exactly: browsers reject a "*" here once credentials are allowed.
    EXPECT_EQ(answer.header("access-control-allow-origin"), origin);
    EXPECT_EQ(answer.header("access-control-allow-credentials"), "true");
    EXPECT_NE(answer.header("access-control-allow-methods").find("PUT"), std::string::npos);
    EXPECT_NE(answer.header("access-control-allow-headers").find("Authorization"),
              std::string::npos);
  }
  auto refused =
      send("OPTIONS", "/api/settings", "",
           {{"Origin", "https://evil.example"}, {"Access-Control-Request-Method", "PUT"}});
  EXPECT_EQ(refused.status, 403);
  EXPECT_TRUE(refused.header("access-control-allow-origin").empty());
}

TEST_F(HttpCoreTest, ActualRequestsCarryCorsHeadersForAllowedOrigins) {
  auto allowed =
      get("/api/settings", {{"Authorization", "Bearer " + key}, {"Origin", "korvane://localhost"}});
  EXPECT_EQ(allowed.status, 200);
  EXPECT_EQ(allowed.header("access-control-allow-origin"), "korvane://localhost");
  EXPECT_EQ(allowed.header("access-control-allow-credentials"), "true");
  EXPECT_EQ(allowed.header("cache-control"), "no-store");

  // A foreign page is refused even with a valid cookie: no cross-site use of the key.
  for (const char* origin : {"https://evil.example", "http://127.0.0.1:9999", "null"}) {
    // The loopback origin fails on its port alone, and "null" is what browsers send for opaque
    // origins such as sandboxed frames.
    auto refused = get("/api/settings", {{"Cookie", "kor_api_key=" + key}, {"Origin", origin}});
    EXPECT_EQ(refused.status, 403) << origin;
    EXPECT_TRUE(refused.header("access-control-allow-origin").empty()) << origin;
    EXPECT_FALSE(refused.json().value("message", "").empty());
  }
}

TEST_F(HttpCoreTest, ForeignHostNamesAreRefused) {
  // Case does not matter and a port may follow the name, but the whole name must match:
  // 127.0.0.1.nip.io begins like the loopback address and is still refused.
  static const struct {
    const char* host;
    long status;
  } cases[] = {
      {"127.0.0.1", 200},        {"localhost:3000", 200}, {"[::1]:3000", 200},
      {"LOCALHOST", 200},        {"evil.example", 403},   {"evil.example:3000", 403},
      {"127.0.0.1.nip.io", 403},
  };
  for (const auto& c : cases) {
    auto answer = get("/api/health", {{"Host", c.host}});
    EXPECT_EQ(answer.status, c.status) << c.host;
  }
}

TEST_F(HttpCoreTest, MalformedRequestsGetClearErrors) {
  static const struct {
    const char* name;
    const char* method;
    const char* path;
    std::string body;
    long status;
    // Text the message must contain, so the answer names the offending field, path or method.
    const char* message_part;
  } cases[] = {
      {"malformed JSON", "PUT", "/api/settings", "{\"theme\":", 400, "not valid JSON"},
      {"array instead of object", "PUT", "/api/settings", "[1,2]", 400, "JSON object"},
      {"wrong field type", "PUT", "/api/user/profile", R"({"yearsExperience":"ten"})", 400,
       "yearsExperience"},
      {"unknown field", "PUT", "/api/settings", R"({"colour":"red"})", 400, "colour"},
      {"unknown route", "GET", "/api/nothing-here", "", 404, "/api/nothing-here"},
      {"wrong method", "DELETE", "/api/settings", "", 405, "DELETE"},
  };
  for (const auto& c : cases) {
    auto answer = send(c.method, c.path, c.body, bearer(key));
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
    const auto message = answer.json().value("message", "");
    EXPECT_NE(message.find(c.message_part), std::string::npos) << c.name << ": " << message;
  }
  // A 405 answer must list the methods the route does take; the comparison is exact, so adding a
  // method to this route changes it.
  EXPECT_EQ(send("DELETE", "/api/settings", "", bearer(key)).header("allow"), "GET, PUT");
}

TEST_F(HttpCoreTest, OversizedBodiesAreRefusedWith413) {
  // The body is well-formed JSON of just over 2 MiB, so it is the size that earns the 413 and not
  // a parse error.
  const std::string big(2 * 1024 * 1024, 'x');
  auto answer = send("PUT", "/api/settings", "{\"theme\":\"" + big + "\"}", bearer(key));
  EXPECT_EQ(answer.status, 413);
  EXPECT_EQ(get_as(key, "/api/settings").status, 200);
}

TEST_F(HttpCoreTest, HeadAnswersLikeGetWithoutABody) {
  auto head = send("HEAD", "/api/health", "");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
  // Holds only while the health body has the same length in both calls.
  EXPECT_EQ(head.header("content-length"), std::to_string(get("/api/health").body.size()));
}

TEST_F(HttpCoreTest, KeepAliveServesSeveralRequestsOnOneConnection) {
  RawConnection connection(server->port());
  ASSERT_TRUE(connection.connected());
  // Both requests go out before any answer is read, so the server must keep the second one
  // buffered while it answers the first.
  connection.send_all(
      "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
      "GET /api/auth/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const auto answers = connection.read_answers(2);
  EXPECT_NE(answers.find("\"status\":\"ok\""), std::string::npos) << answers;
  EXPECT_NE(answers.find("\"authRequired\":true"), std::string::npos) << answers;
}

TEST_F(HttpCoreTest, StalledAndBrokenClientsDoNotBlockOthers) {
  // Holding the connections here keeps all eight open until the checks at the end have run.
  std::vector<std::unique_ptr<RawConnection>> stalled;
  for (int i = 0; i < 8; ++i) {
    stalled.push_back(std::make_unique<RawConnection>(server->port()));
    stalled.back()->send_all("GET /api/heal");  // never finishes its request line
  }
  {
    RawConnection broken(server->port());
    // Promises 500 bytes and delivers 4.
    broken.send_all("PUT /api/settings HTTP/1.1\r\nHost: x\r\nContent-Length: 500\r\n\r\n{\"th");
  }  // closed mid-body
  {
    RawConnection garbage(server->port());
    garbage.send_all("\x01\x02 not http at all\r\n\r\n");
    // What comes back is not checked; only the requests below matter.
    garbage.read_answers(1);
  }
  EXPECT_EQ(get("/api/health").status, 200);
  EXPECT_EQ(get_as(key, "/api/settings").status, 200);
}

class StartupTest : public ServerTest {};

TEST_F(StartupTest, BadEnvironmentValuesEndTheProcessWithOneClearLine) {
  // Mode 0500 lets the owner list and enter the folder but create nothing in it.
  std::filesystem::create_directories(temp.path() / "locked");
  ::chmod((temp.path() / "locked").c_str(), 0500);
  // Root ignores permission bits, so the locked folder would not stop it and that check is
  // skipped.
  const bool running_as_root = ::geteuid() == 0;
  // 70000 is an integer but past the highest port, 65535. /dev/null is no directory, so nothing
  // can be created beneath it, even by root.
  static const struct {
    const char* variable;
    std::string value;
    const char* message_part;
  } cases[] = {
      {"PORT", "abc", "PORT must be an integer"},
      {"PORT", "70000", "PORT must be an integer"},
      {"KOR_DISABLE_AUTH", "maybe", "KOR_DISABLE_AUTH must be"},
      {"CORS_ORIGINS", "not an origin", "CORS_ORIGINS"},
      {"HOST", "example.com", "HOST must be"},
      {"KOR_DATA_DIR", "/dev/null/korvane", "data folder"},
  };
  for (const auto& c : cases) {
    ServerProcess process(temp.path() / "data-bad", {{c.variable, c.value}});
    EXPECT_FALSE(process.start()) << c.variable;
    // A process without an exit status counts as 0 here and fails the check.
    EXPECT_NE(process.exit_status().value_or(0), 0) << c.variable;
    const auto errors = process.standard_error();
    EXPECT_NE(errors.find(c.message_part), std::string::npos) << c.variable << ": " << errors;
    // All cases share one data folder name, so the error output is removed before the next case
    // reads its own.
    std::filesystem::remove(temp.path() / "data-bad.stderr");
  }
  if (!running_as_root) {
    ServerProcess process(temp.path() / "locked" / "data");
    EXPECT_FALSE(process.start());
    EXPECT_NE(process.exit_status().value_or(0), 0);
  }
}

}  // namespace
}  // namespace korvane::server::testing
