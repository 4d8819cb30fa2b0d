#include <atomic>
#include <thread>

#include "storage/database.hpp"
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

TEST_F(PersistenceTest, AcknowledgedWritesSurviveKillDuringWrites) {
  start_server();
  const auto key = mint_key();
  std::atomic<int> acknowledged{-1};
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) {
      auto answer =
          send_as(key, "PUT", "/api/user/profile",
                  {{"summary", "write " + std::to_string(i)}, {"yearsExperience", i % 80}});
      if (answer.status != 200) return;  // the server is gone
      acknowledged = i;
    }
  });
  while (acknowledged < 25) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  server->kill_hard();
  stop = true;
  writer.join();
  const int last = acknowledged;

  {
    auto database = Database::open(data_dir / "korvane.db", 1);
    ASSERT_TRUE(database.has_value());
    auto check = (*database)->read([](Connection& connection) -> Result<std::string> {
      auto statement = connection.prepare("PRAGMA integrity_check");
      if (!statement) return fail(statement.error());
      auto row = statement->step();
      if (!row) return fail(row.error());
      return statement->text(0);
    });
    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(*check, "ok");
  }

  start_server();
  const auto summary = get_as(key, "/api/user/profile").json()["summary"].get<std::string>();
  const int stored = std::stoi(summary.substr(6));
  // The acknowledged write is there; at most the one in flight went further.
  EXPECT_GE(stored, last);
  EXPECT_LE(stored, last + 1);
}

}  // namespace
}  // namespace korvane::server::testing
