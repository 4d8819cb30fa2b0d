#pragma once

#include <memory>
#include <optional>

#include "http/http_types.hpp"
#include "net/net_common.hpp"

namespace korvane::server::net {

// One HTTP connection: reads requests (keep-alive), runs each through the Api on the worker
// pool, writes the answers in order, and hands WebSocket upgrades to a WebsocketSession.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, Api& api, const SocketChannels& channels,
              asio::thread_pool& workers);
  void run();

 private:
  void do_read();
  void on_header(beast::error_code error, std::size_t bytes);
  void on_read(beast::error_code error, std::size_t bytes);
  void upgrade();
  void write(HttpResponse response, bool keep_alive);
  void on_write(bool close, beast::error_code error, std::size_t bytes);
  void do_close();

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<http::response<http::string_body>> response_;
  Api& api_;
  const SocketChannels& channels_;
  asio::thread_pool& workers_;
};

}  // namespace korvane::server::net
