#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "http/http_types.hpp"
#include "http/router.hpp"
#include "net/connection_tracker.hpp"
#include "net/net_common.hpp"

namespace korvane::server::net {

// One HTTP connection: reads requests (keep-alive), refuses what the header alone rules out
// before any body is read, runs each admitted request through the Api on the quick or slow
// pool, writes the answers in order, and hands WebSocket upgrades to a WebsocketSession.
class HttpSession : public TrackedConnection, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, ServerParts& parts);
  void run();

  bool shed_if_idle() override;

 private:
  void do_read();
  void on_header(beast::error_code error, std::size_t bytes);
  void read_body();
  void on_read(beast::error_code error, std::size_t bytes);
  void upgrade(HttpRequest head);
  // Answers and closes without reading the body the client may still be sending.
  void refuse(HttpResponse response);
  void write(HttpResponse response, bool keep_alive);
  void on_write(bool close, beast::error_code error, std::size_t bytes);
  void do_close();
  void drain();

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  // The answer being written; kept until the write completes.
  std::string response_head_;
  std::string response_body_;
  http::response<http::empty_body> continue_{http::status::continue_, 11};
  ServerParts& parts_;
  // The request being read: its header once admitted, and the route it was admitted to.
  HttpRequest request_;
  std::optional<RouteMatch> route_;
  bool drain_on_close_ = false;
  std::atomic<bool> idle_{false};
};

}  // namespace korvane::server::net
