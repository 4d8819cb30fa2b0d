#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>

namespace korvane::server {
class Api;
class SocketChannels;
class WorkQueue;
}  // namespace korvane::server

namespace korvane::server::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

class ConnectionTracker;

// Limits every connection lives under, so a slow or broken client cannot hold the server.
inline constexpr std::chrono::seconds request_timeout{30};  // body read, answer write
inline constexpr std::chrono::seconds idle_timeout{15};     // waiting for the next request
// After refusing a request whose body is still coming, the rest is read and dropped for this
// long, so the client sees the answer instead of a reset connection.
inline constexpr std::chrono::seconds drain_timeout{1};
inline constexpr std::size_t header_limit = 16 * 1024;
inline constexpr std::size_t websocket_message_limit = 1024 * 1024;
inline constexpr std::size_t websocket_queue_limit = 256;

// What every session works with; owned by HttpServer.
struct ServerParts {
  Api& api;
  const SocketChannels& channels;
  WorkQueue& quick_work;  // handlers that answer the UI
  WorkQueue& slow_work;   // handlers that wait on the outside world
  ConnectionTracker& connections;
};

void log_network_error(beast::error_code error, const char* what);

}  // namespace korvane::server::net
