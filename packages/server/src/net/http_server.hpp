#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/status.hpp"

namespace korvane::server {

class Api;
class SocketChannels;

struct NetworkOptions {
  int network_threads = 2;  // socket I/O
  int worker_threads = 4;   // handlers (they may wait on SQLite or an AI provider)
};

// The HTTP and WebSocket server on Boost.Beast. Everything Beast is behind this class.
class HttpServer {
 public:
  HttpServer(Api& api, const SocketChannels& channels, NetworkOptions options);
  ~HttpServer();

  // Binds host:port (port 0 picks a free one) and returns the port bound.
  Result<std::uint16_t> listen(const std::string& host, std::uint16_t port);
  // Serves until SIGINT or SIGTERM.
  void run();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace korvane::server
