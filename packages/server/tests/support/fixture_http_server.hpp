#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvane::server::testing {

struct FixtureRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string body;
  std::string head;  // the request line and headers as sent
  std::chrono::steady_clock::time_point received;

  std::string path() const { return target.substr(0, target.find('?')); }
  // A header's value (name without case), empty when absent.
  std::string header(std::string_view name) const;
};

struct FixtureAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::chrono::milliseconds delay{0};  // before answering, to trip a caller's time-out
  // A streamed answer instead of `body`: chunked transfer encoding, one piece after another
  // with `piece_delay` before each; `cut` drops the connection before the end, as a provider
  // that dies mid-answer.
  std::vector<std::string> pieces;
  std::chrono::milliseconds piece_delay{0};
  bool cut = false;
};

// An HTTP/1.1 service on a free loopback port that answers each request with what the
// handler returns, one thread per connection, and remembers every request.
class FixtureHttpServer {
 public:
  using Handler = std::function<FixtureAnswer(const FixtureRequest&)>;

  explicit FixtureHttpServer(Handler handler);
  ~FixtureHttpServer();
  FixtureHttpServer(const FixtureHttpServer&) = delete;
  FixtureHttpServer& operator=(const FixtureHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  // http://127.0.0.1:<port><path>
  std::string url(const std::string& path = "") const;
  std::vector<FixtureRequest> requests() const;
  // Streamed answers whose client hung up before the last piece.
  int abandoned_streams() const;

 private:
  void accept_loop();
  void serve(int client);
  // Sends a streamed answer; false when the client went away first.
  bool stream(int client, const FixtureAnswer& answer);
  // Waits, cut short by the stop signal or by the client hanging up; false when either came.
  bool pause(int client, std::chrono::milliseconds duration);

  Handler handler_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::vector<FixtureRequest> requests_;
  int abandoned_streams_ = 0;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

// A loopback port that nothing listens on: connecting to it is refused.
std::uint16_t closed_loopback_port();

}  // namespace korvane::server::testing
