#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class AuthTest : public ServerTest {};

TEST_F(AuthTest, FirstRunWritesAPrivateSetupTokenAndReportsBootstrap) {
  start_server();
  const auto token_path = data_dir / "setup-token";
  struct stat info {};
  ASSERT_EQ(::stat(token_path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  EXPECT_GE(setup_token().size(), 32u);
  EXPECT_NE(server->standard_error().find(token_path.string()), std::string::npos);

  auto status = get("/api/auth/status").json();
  EXPECT_EQ(status, (nlohmann::json{{"authRequired", true},
                                    {"configured", false},
                                    {"bootstrapRequired", true},
                                    {"setupTokenConfigured", true}}));
}

TEST_F(AuthTest, ProtectedRoutesRefuseMissingAndWrongCredentials) {
  start_server();
  const auto key = mint_key();
  static const struct {
    const char* name;
    Headers headers;
    long status;
  } cases[] = {
      {"no credential", {}, 401},
      {"unknown key", bearer("korvane_" + std::string(43, 'A')), 401},
      {"not our prefix", bearer("sk-" + std::string(43, 'A')), 401},
      {"empty bearer", {{"Authorization", "Bearer "}}, 401},
      {"basic scheme", {{"Authorization", "Basic a29ydmFuZTo="}}, 401},
      {"valid key", bearer(key), 200},
      {"scheme in lower case", {{"Authorization", "bearer " + key}}, 200},
      {"key cookie", {{"Cookie", "theme=x; kor_api_key=" + key}}, 200},
      {"key cookie from an allowed origin",
       {{"Cookie", "kor_api_key=" + key}, {"Origin", "korvane://localhost"}},
       200},
  };
  for (const auto& c : cases) {
    for (const char* path : {"/api/settings", "/api/user/profile", "/api/stats/dashboard"}) {
      auto answer = get(path, c.headers);
      EXPECT_EQ(answer.status, c.status) << c.name << " " << path << " " << answer.body;
      if (c.status == 401) {
        EXPECT_EQ(answer.json().value("message", ""), "A valid API key is required");
      }
    }
  }
  // Open routes need no key.
  EXPECT_EQ(get("/api/health").status, 200);
  EXPECT_EQ(get("/api/auth/status").status, 200);
}

TEST_F(AuthTest, BootstrapNeedsTheRightTokenAndHappensOnce) {
  start_server();
  const auto token = setup_token();
  static const struct {
    const char* name;
    std::string body;
    long status;
  } refused[] = {
      {"no body", "", 400},
      {"blank token", R"({"setupToken":"   "})", 400},
      {"wrong token", R"({"setupToken":"not-the-token-at-all-000000000000"})", 401},
      {"token of wrong type", R"({"setupToken":42})", 400},
  };
  for (const auto& c : refused) {
    auto answer = send("POST", "/api/auth/init", c.body);
    EXPECT_EQ(answer.status, c.status) << c.name << " " << answer.body;
    EXPECT_FALSE(answer.json().value("message", "").empty()) << c.name;
  }
  EXPECT_FALSE(get("/api/auth/status").json()["configured"]);

  auto minted = send("POST", "/api/auth/init", nlohmann::json{{"setupToken", token}}.dump());
  ASSERT_EQ(minted.status, 200) << minted.body;
  const auto key = minted.json()["apiKey"].get<std::string>();
  EXPECT_TRUE(key.starts_with("korvane_"));
  EXPECT_GE(key.size(), std::string("korvane_").size() + 32);
  EXPECT_FALSE(std::filesystem::exists(data_dir / "setup-token"));
  EXPECT_EQ(get("/api/auth/status").json(), (nlohmann::json{{"authRequired", true},
                                                            {"configured", true},
                                                            {"bootstrapRequired", false},
                                                            {"setupTokenConfigured", false}}));

  auto again = send("POST", "/api/auth/init", nlohmann::json{{"setupToken", token}}.dump());
  EXPECT_EQ(again.status, 409) << again.body;
  EXPECT_EQ(get_as(key, "/api/auth/configured").json()["configured"], true);
}

// The set-up wizard tests the local model before it can mint the first key.
TEST_F(AuthTest, ProviderTestIsOpenOnlyUntilTheFirstKeyExists) {
  start_server({{"KOR_PROVIDER_TIMEOUT_MS", "400"}});
  const std::string body = R"({"provider":"local","key":"http://127.0.0.1:1/v1"})";
  auto before = send("POST", "/api/settings/test-api-key", body);
  EXPECT_EQ(before.status, 200) << before.body;
  EXPECT_EQ(send("GET", "/api/settings", "").status, 401);

  const auto key = mint_key();
  EXPECT_EQ(send("POST", "/api/settings/test-api-key", body).status, 401);
  EXPECT_EQ(send("POST", "/api/settings/test-api-key", body, bearer(key)).status, 200);
  // Revoking the key does not make the workspace new again.
  ASSERT_EQ(send("POST", "/api/auth/revoke", "", bearer(key)).status, 200);
  EXPECT_EQ(send("POST", "/api/settings/test-api-key", body).status, 401);
}

TEST_F(AuthTest, WrongSetupTokensSlowFurtherAttemptsDown) {
  start_server();
  const auto init = [&](const std::string& token) {
    return send("POST", "/api/auth/init", nlohmann::json{{"setupToken", token}}.dump());
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(init("wrong-token-" + std::to_string(i)).status, 401);
  // Even the right token waits its turn now.
  auto held = init(setup_token());
  EXPECT_EQ(held.status, 429) << held.body;
  EXPECT_NE(held.json().value("message", "").find("try again"), std::string::npos);
  HttpResult minted;
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < deadline;) {
    minted = init(setup_token());
    if (minted.status != 429) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(minted.status, 200) << minted.body;
}

TEST_F(AuthTest, KeysAreStoredOnlyAsHashes) {
  start_server();
  const auto key = mint_key();
  server->stop();
  const auto stored = file_bytes(data_dir / "korvane.db") + file_bytes(data_dir / "korvane.db-wal");
  EXPECT_EQ(stored.find(key), std::string::npos);
  EXPECT_EQ(stored.find(key.substr(8)), std::string::npos);
}

TEST_F(AuthTest, RotateReplacesAndRevokeDisablesTheKey) {
  start_server();
  const auto first = mint_key();
  auto rotated = send("POST", "/api/auth/rotate", "", bearer(first));
  ASSERT_EQ(rotated.status, 200) << rotated.body;
  const auto second = rotated.json()["apiKey"].get<std::string>();
  EXPECT_NE(first, second);
  EXPECT_EQ(get_as(first, "/api/settings").status, 401);
  EXPECT_EQ(get_as(second, "/api/settings").status, 200);

  EXPECT_EQ(send("POST", "/api/auth/revoke", "", bearer(second)).status, 200);
  EXPECT_EQ(get_as(second, "/api/settings").status, 401);
  auto status = get("/api/auth/status").json();
  EXPECT_EQ(status["configured"], false);
  EXPECT_EQ(status["bootstrapRequired"], true);
  // A fresh token lets the owner set the workspace up again.
  EXPECT_EQ(status["setupTokenConfigured"], true);
  const auto third = mint_key();
  EXPECT_EQ(get_as(third, "/api/settings").status, 200);
  EXPECT_EQ(get_as(first, "/api/settings").status, 401);
}

TEST_F(AuthTest, DisabledAuthOpensEveryRoute) {
  start_server({{"KOR_DISABLE_AUTH", "true"}});
  EXPECT_FALSE(std::filesystem::exists(data_dir / "setup-token"));
  auto status = get("/api/auth/status").json();
  EXPECT_EQ(status["authRequired"], false);
  EXPECT_EQ(status["bootstrapRequired"], false);
  EXPECT_EQ(get("/api/settings").status, 200);
  EXPECT_EQ(send("PUT", "/api/user/profile", R"({"name":"Ada"})").status, 200);
  EXPECT_EQ(send("POST", "/api/auth/init", R"({"setupToken":"whatever-0000000000"})").status, 409);
}

TEST_F(AuthTest, OperatorSetupTokenReplacesTheTokenFile) {
  const std::string operator_token = "operator-chosen-token-1234567890";
  start_server({{"KOR_AUTH_SETUP_TOKEN", operator_token}});
  EXPECT_FALSE(std::filesystem::exists(data_dir / "setup-token"));
  EXPECT_EQ(get("/api/auth/status").json()["setupTokenConfigured"], true);
  EXPECT_EQ(
      send("POST", "/api/auth/init", R"({"setupToken":"operator-chosen-token-0000000000"})").status,
      401);
  auto minted = send("POST", "/api/auth/init",
                     nlohmann::json{{"setupToken", "  " + operator_token + " "}}.dump());
  EXPECT_EQ(minted.status, 200) << minted.body;
}

TEST_F(AuthTest, SocketTicketsAreIssuedOnlyWithAKey) {
  start_server();
  const auto key = mint_key();
  EXPECT_EQ(send("POST", "/api/auth/ws-ticket", "").status, 401);
  auto ticket = send("POST", "/api/auth/ws-ticket", "", bearer(key));
  ASSERT_EQ(ticket.status, 200);
  EXPECT_EQ(ticket.json()["expiresInSeconds"], 30);
  EXPECT_GE(ticket.json()["ticket"].get<std::string>().size(), 32u);
}

}  // namespace
}  // namespace korvane::server::testing
