#include <thread>

#include "support/raw_connection.hpp"
#include "support/server_fixture.hpp"
#include "support/websocket_client.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

using HostileInputTest = KeyedServerTest;

// Each frame is answered on its own socket; none of them may reach the I/O loop.
TEST_F(HostileInputTest, HostileSocketFramesCloseAtMostTheirOwnSocket) {
  static const struct {
    const char* name;
    const char* path;
    int opcode;
    std::string payload;
    bool error_frame;  // answered with {"type":"error"}
    int close_code;    // the socket is closed with this code (0: it stays open)
  } cases[] = {
      {"type as a number", "/api/ws/automation", 1, R"({"type":5,"runId":"run_12345678"})", true,
       0},
      {"type as null", "/api/ws/automation", 1, R"({"type":null,"runId":"run_12345678"})", true,
       0},
      {"type as an object", "/api/ws/automation", 1, R"({"type":{},"runId":"run_12345678"})", true,
       0},
      {"run id as an array", "/api/ws/automation", 1, R"({"type":"subscribe","runId":[1]})", true,
       0},
      {"run id far too long", "/api/ws/automation", 1,
       R"({"type":"subscribe","runId":")" + std::string(5000, 'r') + "\"}", true, 0},
      {"null", "/api/ws/automation", 1, "null", true, 0},
      {"an array", "/api/ws/automation", 1, "[1,2,3]", true, 0},
      {"a scalar", "/api/ws/automation", 1, "42", true, 0},
      {"not JSON", "/api/ws/automation", 1, "{\"type\":", true, 0},
      {"deep nesting", "/api/ws/automation", 1, std::string(100000, '['), true, 0},
      {"binary frame", "/api/ws/automation", 2, std::string("\x00\xff\x10", 3), false, 0},
      {"over the size limit", "/api/ws/automation", 1, std::string(1024 * 1024 + 1, 'x'), false,
       1009},
      {"chat: type as a number", "/api/ws/chat", 1, R"({"type":5,"content":"hi"})", true, 0},
      {"chat: an array", "/api/ws/chat", 1, "[]", true, 0},
      {"chat: content as an object", "/api/ws/chat", 1, R"({"content":{"a":1}})", true, 0},
      {"chat: deep nesting", "/api/ws/chat", 1, std::string(100000, '['), true, 0},
      {"interview: type as a number", "/api/ws/interview", 1, R"({"type":5,"sessionId":"s"})",
       true, 0},
      {"interview: session id as an array", "/api/ws/interview", 1,
       R"({"type":"submit_response","sessionId":["s"]})", true, 0},
      {"interview: a scalar", "/api/ws/interview", 1, "true", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WebSocketClient client;
    ASSERT_EQ(client.connect(server->port(), std::string(c.path) + "?ticket=" + ticket()), 101);
    const bool sent = client.send_frame(c.opcode, c.payload);
    if (c.close_code == 0) {
      ASSERT_TRUE(sent);
    }
    if (c.error_frame) {
      const auto frame = client.receive_text();
      ASSERT_TRUE(frame.has_value());
      EXPECT_EQ(json::parse(*frame)["type"], "error");
    }
    if (c.close_code != 0) {
      EXPECT_FALSE(client.receive_text().has_value());
      // The server may close on the frame's header while the payload is still being sent;
      // the reset that follows can swallow its close frame.
      if (sent) {
        EXPECT_EQ(client.close_code(), c.close_code);
      }
    }
    expect_serving(key);
  }
}

// A stored value of the wrong type (an older version, a hand-edited file) used to throw while
// a write transaction was open, leaving it open for every later write.
TEST_F(HostileInputTest, StoredValuesOfTheWrongTypeBreakNothing) {
  exec_sql(R"sql(
    INSERT INTO settings (id, data, created_at, updated_at) VALUES ('default',
      '{"preferredProvider":5,"aiRouting":"everything","notifications":{"jobAlerts":"no"},
        "theme":["dark"],"language":"tlh","localModelEndpoint":17,
        "automationSettings":{"defaultTimeout":"soon"},"providerDiagnostics":[1]}', 'd', 'd')
    ON CONFLICT(id) DO UPDATE SET data = excluded.data
  )sql");
  const auto read = get_as(key, "/api/settings");
  ASSERT_EQ(read.status, 200) << read.body;
  EXPECT_EQ(read.json()["preferredProvider"], "local");
  EXPECT_EQ(read.json()["aiRouting"]["chat"]["provider"], "local");
  EXPECT_EQ(read.json()["theme"], "corporate");
  EXPECT_EQ(read.json()["notifications"]["jobAlerts"], true);
  const auto written = send_as(key, "PUT", "/api/settings", {{"theme", "business"}});
  ASSERT_EQ(written.status, 200) << written.body;
  EXPECT_EQ(written.json()["theme"], "business");
  expect_serving(key);
}

// The header alone decides: a request that will be refused is answered before its body is
// read, and whatever body follows is dropped without being kept.
TEST_F(HostileInputTest, LargeBodiesWithoutAKeyAreRefusedBeforeTheyAreRead) {
  constexpr std::size_t declared = 200 * 1024 * 1024;
  static const struct {
    const char* name;
    const char* request_line;
    std::string headers;
    int status;
  } cases[] = {
      {"no key", "POST /api/settings/import", "", 401},
      {"wrong key", "POST /api/settings/import", "Authorization: Bearer korvane_wrong\r\n", 401},
      {"foreign origin", "POST /api/settings/import",
       "Authorization: Bearer {key}\r\nOrigin: https://evil.example\r\n", 403},
      {"foreign host", "POST /api/settings/import",
       "Authorization: Bearer {key}\r\nHost: evil.example\r\n", 403},
      {"first-run route without key", "POST /api/auth/init", "", 413},
      {"over the route's own limit", "PUT /api/settings", "Authorization: Bearer {key}\r\n", 413},
  };
  const auto peak_before = server->peak_memory_kib();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string headers = c.headers;
    if (auto at = headers.find("{key}"); at != std::string::npos) headers.replace(at, 5, key);
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.connected());
    if (headers.find("Host:") == std::string::npos) headers += "Host: 127.0.0.1\r\n";
    ASSERT_TRUE(connection.send_all(std::string(c.request_line) +
                                    " HTTP/1.1\r\nContent-Type: application/json\r\n"
                                    "Content-Length: " +
                                    std::to_string(declared) + "\r\n" + headers + "\r\n"));
    // Not a byte of the body has been sent: the answer comes anyway.
    const auto head = connection.read_head(10s);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(status_of(*head), c.status) << *head;
    // The client sends its body regardless; the server reads it away and hangs up.
    const std::string chunk(1024 * 1024, '{');
    for (int sent = 0; sent < 64 && connection.send_all(chunk); ++sent) {
    }
    EXPECT_TRUE(connection.closed_by_server(10s));
  }
  const auto growth_kib = server->peak_memory_kib() - peak_before;
  EXPECT_LT(growth_kib, 16u * 1024) << "peak resident memory grew by " << growth_kib << " KiB";
  expect_serving(key);
}

TEST_F(HostileInputTest, AuthenticatedLargeBodiesAreToldToContinue) {
  RawConnection connection(server->port());
  ASSERT_TRUE(connection.send_all(
      "POST /api/settings/import HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + key +
      "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n"));
  const auto interim = connection.read_head(10s);
  ASSERT_TRUE(interim.has_value());
  EXPECT_EQ(status_of(*interim), 100);
  ASSERT_TRUE(connection.send_all("{}"));
  const auto final_answer = connection.read_head(10s);
  ASSERT_TRUE(final_answer.has_value());
  EXPECT_EQ(status_of(*final_answer), 400);  // an empty object is no backup
}

}  // namespace
}  // namespace korvane::server::testing
