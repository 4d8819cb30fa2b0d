#include "support/server_fixture.hpp"

#include <fstream>

#include "storage/database.hpp"

namespace korvane::server::testing {

void ServerTest::start_server(ServerProcess::Environment extra) {
  server = std::make_unique<ServerProcess>(data_dir, std::move(extra));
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

std::string ServerTest::mint_key() {
  auto answer =
      send("POST", "/api/auth/init", nlohmann::json{{"setupToken", setup_token()}}.dump());
  EXPECT_EQ(answer.status, 200) << answer.body;
  return answer.json().value("apiKey", "");
}

}  // namespace korvane::server::testing
