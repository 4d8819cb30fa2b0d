#include "support/server_fixture.hpp"
#include "support/websocket_client.hpp"

namespace korvane::server::testing {
namespace {

class WebSocketTest : public KeyedServerTest {
 protected:
  int open(const std::string& target, const std::vector<std::string>& headers = {}) {
    WebSocketClient client;
    return client.connect(server->port(), target, headers);
  }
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
  static const struct {
    std::vector<std::string> headers;
    int status;
  } cases[] = {
      {{"Origin: https://evil.example"}, 403},
      {{"Origin: korvane://localhost"}, 101},
      // A page on a rebinding name (evil.example resolving to 127.0.0.1) sends its own Host.
      {{"Host: evil.example:3000"}, 403},
      {{"Host: 127.0.0.1.nip.io"}, 403},
      {{"Host: localhost:3000"}, 101},
      {{"Host: [::1]"}, 101},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(open("/api/ws/chat?ticket=" + ticket(), c.headers), c.status) << c.headers[0];
  }
}

TEST_F(WebSocketTest, DisabledAuthOpensSocketsWithoutTicket) {
  server->stop();
  start_server({{"KOR_DISABLE_AUTH", "1"}});
  EXPECT_EQ(open("/api/ws/automation"), 101);
}

TEST_F(WebSocketTest, KeyRotationAndRevocationEndOpenSocketsAtOnce) {
  const struct {
    const char* change;
    bool new_key;
  } cases[] = {{"/api/auth/rotate", true}, {"/api/auth/revoke", false}};
  for (const auto& c : cases) {
    if (key.empty()) key = mint_key();
    WebSocketClient by_header;
    WebSocketClient by_ticket;
    ASSERT_EQ(by_header.connect(server->port(), "/api/ws/automation",
                                {"Authorization: Bearer " + key}),
              101);
    ASSERT_EQ(by_ticket.connect(server->port(), "/api/ws/chat?ticket=" + ticket()), 101);
    const auto unused_ticket = ticket();

    auto changed = send("POST", c.change, "", bearer(key));
    ASSERT_EQ(changed.status, 200) << c.change;

    EXPECT_FALSE(by_header.receive_text(5000).has_value()) << c.change;
    EXPECT_TRUE(by_header.closed()) << c.change;
    EXPECT_FALSE(by_ticket.receive_text(5000).has_value()) << c.change;
    EXPECT_TRUE(by_ticket.closed()) << c.change;
    EXPECT_EQ(open("/api/ws/automation?ticket=" + unused_ticket), 401) << c.change;
    EXPECT_EQ(open("/api/ws/automation", {"Authorization: Bearer " + key}), 401) << c.change;
    EXPECT_EQ(send("GET", "/api/settings", "", bearer(key)).status, 401) << c.change;
    if (c.new_key) {
      key = changed.json()["apiKey"].get<std::string>();
      EXPECT_EQ(open("/api/ws/automation", {"Authorization: Bearer " + key}), 101);
    } else {
      key.clear();
    }
  }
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
