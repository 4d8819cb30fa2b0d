#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/status.hpp"

namespace korvane::server {

class Api;
class SocketChannels;
class WorkQueue;

struct NetworkOptions {
  // Socket I/O. One loop keeps up with the window's requests and its sockets (handlers run on
  // the pools); a second one only adds context switches on a machine of two cores, where the
  // window's own processes need the other core.
  int network_threads = 1;
  int quick_threads = 4;    // handlers that answer the UI (they may wait on SQLite)
  // Open connections (HTTP and WebSocket) at most; lowered to fit the descriptor limit.
  std::size_t max_connections = 256;
};

// The HTTP and WebSocket server on Boost.Beast. Everything Beast is behind this class.
// Routes marked slow run on `slow_work`, every other handler on the server's quick pool.
class HttpServer {
 public:
  HttpServer(Api& api, const SocketChannels& channels, WorkQueue& slow_work,
             NetworkOptions options);
  ~HttpServer();

  // Binds host:port (port 0 picks a free one) and returns the port bound.
  Result<std::uint16_t> listen(const std::string& host, std::uint16_t port);
  // Serves until SIGINT or SIGTERM.
  void run();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Raises the soft limit on open files to the hard limit (at most `wanted`) and returns the
// soft limit in force.
std::size_t raise_open_file_limit(std::size_t wanted);

}  // namespace korvane::server
