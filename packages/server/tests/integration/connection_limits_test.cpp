#include <sys/resource.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "support/fake_provider.hpp"
#include "support/raw_connection.hpp"
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class ConnectionLimitsTest : public ServerTest {
 protected:
  std::size_t open_descriptors() const {
    std::size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(
             "/proc/" + std::to_string(server->pid()) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
      ++count;
    }
    return count;
  }
  // Processor time the server spends over one second of the test's wall clock, in ticks
  // (100 a second): a loop retrying at full speed uses them all.
  long ticks_over_one_second() const {
    const auto before = server->cpu_ticks();
    std::this_thread::sleep_for(1s);
    return server->cpu_ticks() - before;
  }
  std::vector<RawConnection> flood(int count) const {
    std::vector<RawConnection> connections;
    for (int i = 0; i < count; ++i) connections.emplace_back(server->port());
    return connections;
  }
};

TEST_F(ConnectionLimitsTest, AFloodPastTheCapLeavesHealthAnsweringAndTheServerIdle) {
  start_server();
  const auto key = mint_key();
  // More idle connections than the server keeps (256): the oldest idle ones make room.
  auto connections = flood(400);
  EXPECT_EQ(get("/api/health").status, 200);
  std::size_t shed = 0;
  for (const auto deadline = std::chrono::steady_clock::now() + 10s;
       shed < 400u - 256u && std::chrono::steady_clock::now() < deadline;) {
    shed = 0;
    for (auto& connection : connections) shed += connection.closed_by_server(0ms) ? 1 : 0;
  }
  EXPECT_GE(shed, 400u - 256u);
  EXPECT_LT(ticks_over_one_second(), 30);
  connections.clear();
  expect_serving(key);
}

TEST_F(ConnectionLimitsTest, RunningOutOfDescriptorsBacksOffInsteadOfSpinning) {
  start_server();
  const auto key = mint_key();
  // Leave the server a handful of descriptors more than it uses now.
  const auto limit = open_descriptors() + 8;
  const rlimit lowered{limit, limit};
  ASSERT_EQ(::prlimit(server->pid(), RLIMIT_NOFILE, &lowered, nullptr), 0);
  auto connections = flood(100);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (open_descriptors() < limit - 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_GE(open_descriptors(), limit - 1) << "the flood never used every descriptor";
  EXPECT_LT(ticks_over_one_second(), 30);
  // Idle connections give their descriptors up, so a real request still gets in.
  EXPECT_EQ(get("/api/health").status, 200);
  connections.clear();
  expect_serving(key);
}

// Lets every request to the fake provider wait until the test opens the gate.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    arrived_.notify_all();
    opened_.wait(lock, [this] { return open_; });
  }
  bool wait_for_arrivals(int count) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, 20s, [&] { return waiting_ >= count; });
  }
  void open() {
    std::scoped_lock lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::condition_variable opened_;
  int waiting_ = 0;
  bool open_ = false;
};

// AI providers can take minutes to answer; requests that wait on them must not take the
// threads that answer the UI.
TEST_F(ConnectionLimitsTest, SlowOutboundCallsNeverHoldUpQuickRequests) {
  start_server({{"KOR_PROVIDER_TIMEOUT_MS", "60000"}});
  const auto key = mint_key();
  Gate gate;
  FakeProvider provider([&](const FixtureRequest&) {
    gate.wait();
    return FixtureAnswer{.body = R"({"data":[{"id":"llama3.2"}]})"};
  });
  struct OpenAtEnd {
    Gate& gate;
    ~OpenAtEnd() { gate.open(); }
  } open_at_end{gate};

  constexpr int slow_calls = 8;  // twice as many as there are quick threads
  std::vector<std::future<HttpResult>> pending;
  for (int i = 0; i < slow_calls; ++i) {
    pending.push_back(std::async(std::launch::async, [&] {
      return send_as(key, "POST", "/api/settings/test-api-key",
                     {{"provider", "local"}, {"key", provider.base_url()}});
    }));
  }
  ASSERT_TRUE(gate.wait_for_arrivals(slow_calls));
  // Every slow call is now waiting on the provider.
  EXPECT_EQ(get("/api/auth/status").status, 200);
  EXPECT_EQ(get_as(key, "/api/settings").status, 200);
  expect_serving(key);
  gate.open();
  for (auto& call : pending) EXPECT_EQ(call.get().status, 200);
}

}  // namespace
}  // namespace korvane::server::testing
