#pragma once

#include <boost/beast/websocket.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "net/net_common.hpp"
#include "sockets/socket_channels.hpp"

namespace korvane::server::net {

// One accepted WebSocket: reads text frames into its channel handler and writes queued
// frames one at a time on its own strand.
class WebsocketSession : public SocketPeer, public std::enable_shared_from_this<WebsocketSession> {
 public:
  explicit WebsocketSession(tcp::socket&& socket);

  // Completes the upgrade with the request already read, then starts the channel.
  void run(http::request<http::string_body> request, const ChannelFactory& factory);

  void send(std::string text) override;
  void send(std::string text, std::function<void()> written) override;
  void close() override;

 private:
  void on_accept(beast::error_code error);
  void do_read();
  void on_read(beast::error_code error, std::size_t bytes);
  void do_write();
  void on_write(beast::error_code error, std::size_t bytes);
  void finish();

  struct Frame {
    std::string text;
    std::function<void()> written;  // may be empty
  };

  beast::websocket::stream<beast::tcp_stream> socket_;
  beast::flat_buffer buffer_;
  std::unique_ptr<ChannelHandler> handler_;
  std::deque<Frame> queue_;
  bool closing_ = false;
  bool finished_ = false;
};

}  // namespace korvane::server::net
