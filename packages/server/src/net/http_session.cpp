#include "net/http_session.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <limits>

#include "http/api.hpp"
#include "net/websocket_session.hpp"
#include "sockets/socket_channels.hpp"

namespace korvane::server::net {
namespace {

HttpRequest to_api_request(http::request<http::string_body>& message) {
  HttpRequest request;
  request.method = parse_method(std::string_view(message.method_string()));
  request.target = std::string(message.target());
  for (const auto& field : message) {
    std::string name(field.name_string());
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    request.headers.emplace_back(std::move(name), std::string(field.value()));
  }
  request.body = std::move(message.body());
  return request;
}

}  // namespace

HttpSession::HttpSession(tcp::socket&& socket, Api& api, const SocketChannels& channels,
                         asio::thread_pool& workers)
    : stream_(std::move(socket)), api_(api), channels_(channels), workers_(workers) {}

void HttpSession::run() {
  asio::dispatch(stream_.get_executor(),
                 beast::bind_front_handler(&HttpSession::do_read, shared_from_this()));
}

void HttpSession::do_read() {
  parser_.emplace();
  parser_->header_limit(header_limit);
  // The real limit depends on the route, known only once the header is in (on_header).
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  stream_.expires_after(request_timeout);
  http::async_read_header(stream_, buffer_, *parser_,
                          beast::bind_front_handler(&HttpSession::on_header, shared_from_this()));
}

void HttpSession::on_header(beast::error_code error, std::size_t) {
  if (error == http::error::end_of_stream) return do_close();
  if (error) {
    if (error != beast::error::timeout) log_network_error(error, "read header");
    if (error == http::error::header_limit) {
      return write(error_response(431, "Request headers are too large"), false);
    }
    return do_close();
  }
  auto& message = parser_->get();
  if (beast::websocket::is_upgrade(message)) return upgrade();
  const auto limit = api_.body_limit(parse_method(std::string_view(message.method_string())),
                                     std::string_view(message.target()));
  const auto declared = parser_->content_length();
  if (declared && *declared > limit) {
    return write(error_response(413, "The request body is too large"), false);
  }
  parser_->body_limit(limit);
  http::async_read(stream_, buffer_, *parser_,
                   beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
}

void HttpSession::on_read(beast::error_code error, std::size_t) {
  if (error == http::error::body_limit) {
    return write(error_response(413, "The request body is too large"), false);
  }
  if (error) {
    if (error != beast::error::timeout && error != http::error::end_of_stream) {
      log_network_error(error, "read body");
    }
    return do_close();
  }
  auto message = parser_->release();
  const bool keep_alive = message.keep_alive();
  auto request = to_api_request(message);
  if (!request.parse_target()) {
    return write(error_response(400, "The request target is malformed"), false);
  }
  // Handlers may wait on the database or an AI provider: they run on the worker pool and the
  // answer comes back to this connection's strand.
  asio::post(workers_, [self = shared_from_this(), request = std::move(request), keep_alive] {
    auto response = self->api_.handle(request);
    asio::dispatch(self->stream_.get_executor(),
                   [self, response = std::move(response), keep_alive]() mutable {
                     self->write(std::move(response), keep_alive);
                   });
  });
}

void HttpSession::upgrade() {
  auto message = parser_->release();
  auto request = to_api_request(message);
  if (!request.parse_target()) {
    return write(error_response(400, "The request target is malformed"), false);
  }
  const ChannelFactory* channel = channels_.find(request.path);
  if (channel == nullptr) return write(error_response(404, "No socket at " + request.path), false);
  if (auto refused = api_.refuse_socket(request)) return write(std::move(*refused), false);
  stream_.expires_never();
  message.body() = std::move(request.body);
  std::make_shared<WebsocketSession>(stream_.release_socket())->run(std::move(message), *channel);
}

void HttpSession::write(HttpResponse answer, bool keep_alive) {
  response_ = std::make_shared<http::response<http::string_body>>(
      static_cast<http::status>(answer.status), 11);
  auto& message = *response_;
  message.set(http::field::server, "korvane-server");
  if (!answer.content_type.empty()) message.set(http::field::content_type, answer.content_type);
  for (auto& [name, value] : answer.headers) message.set(name, value);
  message.keep_alive(keep_alive);
  const auto length = answer.body.size();
  if (!answer.omit_body) message.body() = std::move(answer.body);
  message.prepare_payload();
  if (answer.omit_body) message.content_length(length);
  stream_.expires_after(request_timeout);
  http::async_write(
      stream_, message,
      beast::bind_front_handler(&HttpSession::on_write, shared_from_this(), message.need_eof()));
}

void HttpSession::on_write(bool close, beast::error_code error, std::size_t) {
  response_.reset();
  if (error) {
    log_network_error(error, "write");
    return do_close();
  }
  if (close) return do_close();
  do_read();
}

void HttpSession::do_close() {
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace korvane::server::net
