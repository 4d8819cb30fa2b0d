#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>

namespace korvane::server {
class Api;
class SocketChannels;
}  // namespace korvane::server

namespace korvane::server::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Limits every connection lives under, so a slow or broken client cannot hold the server.
inline constexpr std::chrono::seconds request_timeout{30};
inline constexpr std::size_t header_limit = 16 * 1024;
inline constexpr std::size_t websocket_message_limit = 1024 * 1024;
inline constexpr std::size_t websocket_queue_limit = 256;

void log_network_error(beast::error_code error, const char* what);

}  // namespace korvane::server::net
