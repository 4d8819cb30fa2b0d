#include "support/server_fixture.hpp"

#include <fstream>

#include "storage/database.hpp"

namespace korvane::server::testing {

void ServerTest::start_server(ServerProcess::Environment extra, std::filesystem::path program) {
  server = std::make_unique<ServerProcess>(data_dir, std::move(extra), std::move(program));
  ASSERT_TRUE(server->start()) << server->standard_error();
}

std::string ServerTest::setup_token() const {
  std::ifstream in(data_dir / "setup-token");
  std::string token;
  in >> token;
  return token;
}

void ServerTest::exec_sql(const std::string& sql) {
  auto database = Database::open(data_dir / "korvane.db", 1);
  ASSERT_TRUE(database.has_value()) << database.error().message();
  auto done = (*database)->write([&](Connection& connection) { return connection.exec(sql); });
  ASSERT_TRUE(done.has_value()) << done.error().message();
}

void ServerTest::expect_serving(const std::string& key) {
  EXPECT_EQ(get("/api/health").status, 200) << server->standard_error();
  static int writes = 0;
  const auto mark = "still serving " + std::to_string(++writes);
  const auto written = send_as(key, "PUT", "/api/user/profile", {{"summary", mark}});
  EXPECT_EQ(written.status, 200) << written.body;
  EXPECT_EQ(get_as(key, "/api/user/profile").json().value("summary", ""), mark);
}

std::string ServerTest::server_today(const std::string& key) {
  const auto day = get_as(key, "/api/gamification/challenges").json();
  return day["data"]["date"].get<std::string>();
}

std::string ServerTest::mint_key() {
  auto answer =
      send("POST", "/api/auth/init", nlohmann::json{{"setupToken", setup_token()}}.dump());
  EXPECT_EQ(answer.status, 200) << answer.body;
  return answer.json().value("apiKey", "");
}

std::string KeyedServerTest::ticket() {
  return send("POST", "/api/auth/ws-ticket", "", bearer(key)).json()["ticket"].get<std::string>();
}

nlohmann::json KeyedServerTest::exported() {
  auto answer = get_as(key, "/api/settings/export");
  EXPECT_EQ(answer.status, 200) << answer.body;
  return answer.json();
}

}  // namespace korvane::server::testing
