#pragma once

#include <boost/beast/websocket.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "net/connection_tracker.hpp"
#include "net/net_common.hpp"
#include "sockets/socket_channels.hpp"

namespace korvane::server::net {

// One accepted WebSocket: reads text frames into its channel handler and writes queued
// frames one at a time on its connection's network loop. A handler that throws gets its
// socket closed with an error frame; nothing it does reaches the I/O loop.
class WebsocketSession : public SocketPeer,
                         public TrackedConnection,
                         public std::enable_shared_from_this<WebsocketSession> {
 public:
  explicit WebsocketSession(tcp::socket&& socket);

  // Completes the upgrade with the request already read, then starts the channel.
  void run(http::request<http::string_body> request, const ChannelFactory& factory);

  void send(std::string text) override;
  void send(std::string text, std::function<void()> written) override;
  void close() override;

  bool shed_if_idle() override { return false; }

 private:
  void on_accept(beast::error_code error);
  void do_read();
  void on_read(beast::error_code error, std::size_t bytes);
  void deliver(std::string_view text);
  void do_write();
  void on_write(beast::error_code error, std::size_t bytes);
  void close_with(beast::websocket::close_reason reason);
  void drop_handler();
  void finish();

  struct Frame {
    std::string text;
    std::function<void()> written;  // may be empty
  };

  beast::websocket::stream<beast::tcp_stream> socket_;
  beast::flat_buffer buffer_;
  std::unique_ptr<ChannelHandler> handler_;
  std::deque<Frame> queue_;
  beast::websocket::close_reason close_reason_{beast::websocket::close_code::normal};
  bool closing_ = false;
  bool finished_ = false;
};

}  // namespace korvane::server::net
