#pragma once

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>

#include "net/net_common.hpp"

namespace korvane::server::net {

// Accepts connections and starts one HttpSession for each, on its own strand. At the
// connection cap the oldest idle connection is closed to make room, and a newcomer is
// turned away only when every connection is busy. When the process runs out of descriptors
// it backs off on a timer instead of retrying at full speed.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(asio::io_context& context, tcp::acceptor&& acceptor, ServerParts& parts);
  void run();

 private:
  void do_accept();
  void on_accept(beast::error_code error, tcp::socket socket);
  void back_off();

  asio::io_context& context_;
  tcp::acceptor acceptor_;
  ServerParts& parts_;
  asio::steady_timer retry_;
  std::chrono::milliseconds backoff_{0};
  std::chrono::steady_clock::time_point last_starved_log_{};
};

}  // namespace korvane::server::net
