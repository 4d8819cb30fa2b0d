#pragma once

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <span>

#include "net/net_common.hpp"

namespace korvane::server::net {

// Accepts connections and starts one HttpSession for each, on the network loops in turn. At the
// connection cap the oldest idle connection is closed to make room, and a newcomer is
// turned away only when every connection is busy. When the process runs out of descriptors
// it backs off on a timer instead of retrying at full speed.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // `loops` outlive the listener; each is run by one thread.
  Listener(tcp::acceptor&& acceptor, std::span<const std::unique_ptr<asio::io_context>> loops,
           ServerParts& parts);
  void run();

 private:
  void do_accept();
  void on_accept(beast::error_code error, tcp::socket socket);
  void back_off();

  tcp::acceptor acceptor_;
  std::span<const std::unique_ptr<asio::io_context>> loops_;
  std::size_t next_loop_ = 0;
  ServerParts& parts_;
  asio::steady_timer retry_;
  std::chrono::milliseconds backoff_{0};
  std::chrono::steady_clock::time_point last_starved_log_{};
};

}  // namespace korvane::server::net
