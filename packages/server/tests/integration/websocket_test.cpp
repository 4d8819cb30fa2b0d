#include "support/server_fixture.hpp"
#include "support/websocket_client.hpp"

namespace korvane::server::testing {
namespace {

class WebSocketTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
  }
  std::string ticket() {
    return send("POST", "/api/auth/ws-ticket", "", bearer(key)).json()["ticket"].get<std::string>();
  }
  int open(const std::string& target, const std::vector<std::string>& headers = {}) {
    WebSocketClient client;
    return client.connect(server->port(), target, headers);
  }
  std::string key;
};

TEST_F(WebSocketTest, SocketsNeedCredentialsLikeHttp) {
  for (const char* path : {"/api/ws/chat", "/api/ws/interview", "/api/ws/automation"}) {
    EXPECT_EQ(open(path), 401) << path;
    EXPECT_EQ(open(std::string(path) + "?ticket=made-up-ticket"), 401) << path;
    EXPECT_EQ(open(std::string(path) + "?ticket=" + ticket()), 101) << path;
    EXPECT_EQ(open(path, {"Cookie: kor_api_key=" + key}), 101) << path;
    EXPECT_EQ(open(path, {"Authorization: Bearer " + key}), 101) << path;
    EXPECT_EQ(open(path, {"Cookie: kor_api_key=korvane_wrong"}), 401) << path;
  }
  EXPECT_EQ(open("/api/ws/elsewhere", {"Authorization: Bearer " + key}), 404);
}

TEST_F(WebSocketTest, TicketsAreSingleUse) {
  const auto one = ticket();
  EXPECT_EQ(open("/api/ws/automation?ticket=" + one), 101);
  EXPECT_EQ(open("/api/ws/automation?ticket=" + one), 401);
}

TEST_F(WebSocketTest, ForeignOriginsAndHostsCannotOpenSockets) {
  EXPECT_EQ(open("/api/ws/chat?ticket=" + ticket(), {"Origin: https://evil.example"}), 403);
  EXPECT_EQ(open("/api/ws/chat?ticket=" + ticket(), {"Origin: korvane://localhost"}), 101);
}

TEST_F(WebSocketTest, DisabledAuthOpensSocketsWithoutTicket) {
  server->stop();
  start_server({{"KOR_DISABLE_AUTH", "1"}});
  EXPECT_EQ(open("/api/ws/automation"), 101);
}

TEST_F(WebSocketTest, ChatWithoutStreamingAnswersAnErrorFrame) {
  WebSocketClient client;
  ASSERT_EQ(client.connect(server->port(), "/api/ws/chat?ticket=" + ticket()), 101);
  ASSERT_TRUE(client.send_text(R"({"content":"hello","sessionId":""})"));
  auto frame = client.receive_text();
  ASSERT_TRUE(frame.has_value());
  const auto message = nlohmann::json::parse(*frame);
  EXPECT_EQ(message["type"], "error");
  EXPECT_FALSE(message["message"].get<std::string>().empty());
}

}  // namespace
}  // namespace korvane::server::testing
