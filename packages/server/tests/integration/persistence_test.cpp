#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

class PersistenceTest : public ServerTest {};

TEST_F(PersistenceTest, EverythingSurvivesARestart) {
  start_server();
  const auto key = mint_key();
  ASSERT_EQ(send_as(key, "PUT", "/api/user/profile", {{"name", "Robin"}}).status, 200);
  ASSERT_EQ(send_as(key, "PUT", "/api/settings", {{"theme", "business"}}).status, 200);
  ASSERT_EQ(
      send_as(key, "PUT", "/api/settings/api-keys", {{"claudeApiKey", "sk-ant-xyz123456"}}).status,
      200);
  server->stop();
  start_server();
  EXPECT_EQ(get_as(key, "/api/user/profile").json()["name"], "Robin");
  const auto settings = get_as(key, "/api/settings").json();
  EXPECT_EQ(settings["theme"], "business");
  EXPECT_EQ(settings["hasClaudeKey"], true);
  EXPECT_FALSE(std::filesystem::exists(data_dir / "setup-token"));
}

}  // namespace
}  // namespace korvane::server::testing
