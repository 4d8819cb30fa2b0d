#pragma once

#include <memory>

#include "net/net_common.hpp"

namespace korvane::server::net {

// Accepts connections and starts one HttpSession for each, on its own strand.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(asio::io_context& context, tcp::acceptor&& acceptor, Api& api,
           const SocketChannels& channels, asio::thread_pool& workers);
  void run();

 private:
  void do_accept();
  void on_accept(beast::error_code error, tcp::socket socket);

  asio::io_context& context_;
  tcp::acceptor acceptor_;
  Api& api_;
  const SocketChannels& channels_;
  asio::thread_pool& workers_;
};

}  // namespace korvane::server::net
