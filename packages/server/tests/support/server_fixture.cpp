#include "support/server_fixture.hpp"

#include <fstream>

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

std::string ServerTest::mint_key() {
  auto answer =
      send("POST", "/api/auth/init", nlohmann::json{{"setupToken", setup_token()}}.dump());
  EXPECT_EQ(answer.status, 200) << answer.body;
  return answer.json().value("apiKey", "");
}

}  // namespace korvane::server::testing
