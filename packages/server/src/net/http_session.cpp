#include "net/http_session.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket.hpp>
#include <array>
#include <limits>
#include <utility>

#include "core/text.hpp"
#include "core/work_queue.hpp"
#include "http/api.hpp"
#include "net/request_head.hpp"
#include "net/response_head.hpp"
#include "net/websocket_session.hpp"
#include "sockets/socket_channels.hpp"

namespace korvane::server::net {
namespace {

bool expects_continue(const HttpRequest& head) {
  const auto expect = head.header("expect");
  return expect && equals_ignoring_case(*expect, "100-continue");
}

}  // namespace

HttpSession::HttpSession(tcp::socket&& socket, ServerParts& parts)
    : stream_(std::move(socket)), parts_(parts) {}

void HttpSession::run() {
  asio::dispatch(stream_.get_executor(),
                 beast::bind_front_handler(&HttpSession::do_read, shared_from_this()));
}

bool HttpSession::shed_if_idle() {
  if (!idle_.exchange(false)) return false;
  asio::post(stream_.get_executor(), [self = shared_from_this()] {
    beast::error_code ignored;
    self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    self->stream_.cancel();
  });
  return true;
}

void HttpSession::do_read() {
  parser_.emplace();
  parser_->header_limit(header_limit);
  // The body limit depends on the route and the credential, known once the header is in.
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  stream_.expires_after(idle_timeout);
  idle_ = true;
  http::async_read_header(stream_, buffer_, *parser_,
                          beast::bind_front_handler(&HttpSession::on_header, shared_from_this()));
}

void HttpSession::on_header(beast::error_code error, std::size_t) {
  // Shed while a header was in flight: the connection is going away either way.
  if (!idle_.exchange(false) && !error) return do_close();
  if (error == http::error::end_of_stream) return do_close();
  if (error) {
    if (error != beast::error::timeout) log_network_error(error, "read header");
    if (error == http::error::header_limit) {
      return refuse(error_response(431, "Request headers are too large"));
    }
    return do_close();
  }
  auto& message = parser_->get();
  auto head = to_api_request(message);
  if (!head.parse_target()) return refuse(error_response(400, "The request target is malformed"));
  if (beast::websocket::is_upgrade(message)) return upgrade(std::move(head));
  auto admission = parts_.api.admit(head);
  if (admission.refusal) return refuse(std::move(*admission.refusal));
  const auto declared = parser_->content_length();
  if (declared && *declared > admission.body_limit) {
    return refuse(error_response(413, "The request body is too large"));
  }
  parser_->body_limit(admission.body_limit);
  route_ = std::move(admission.route);
  stream_.expires_after(request_timeout);
  const bool wait_for_continue = expects_continue(head) && !parser_->is_done();
  request_ = std::move(head);
  if (!wait_for_continue) return read_body();
  http::async_write(stream_, continue_,
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      if (error) return self->do_close();
                      self->read_body();
                    });
}

void HttpSession::read_body() {
  // Most requests carry no body: they go on at once instead of through another read.
  if (parser_->is_done()) return on_read({}, 0);
  http::async_read(stream_, buffer_, *parser_,
                   beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
}

void HttpSession::on_read(beast::error_code error, std::size_t) {
  if (error == http::error::body_limit) {
    return refuse(error_response(413, "The request body is too large"));
  }
  if (error) {
    if (error != beast::error::timeout && error != http::error::end_of_stream) {
      log_network_error(error, "read body");
    }
    return do_close();
  }
  auto& message = parser_->get();
  const bool keep_alive = message.keep_alive();
  // The header was read into request_ when it was admitted; only the body is new.
  request_.body = std::move(message.body());
  auto request = std::exchange(request_, {});
  auto route = std::exchange(route_, std::nullopt);
  if (route) {
    if (auto kept = parts_.api.kept_answer(request, *route)) {
      return write(std::move(*kept), keep_alive);
    }
  }
  // Handlers wait on the database or the outside world: they run on a pool and the answer
  // comes back to this connection's network loop.
  WorkQueue& pool = route && route->route->slow ? parts_.slow_work : parts_.quick_work;
  pool.post([self = shared_from_this(), request = std::move(request), route = std::move(route),
             keep_alive]() mutable {
    auto response = route ? self->parts_.api.answer(request, std::move(*route))
                          : self->parts_.api.handle(request);
    asio::dispatch(self->stream_.get_executor(),
                   [self, response = std::move(response), keep_alive]() mutable {
                     self->write(std::move(response), keep_alive);
                   });
  });
}

void HttpSession::upgrade(HttpRequest head) {
  const ChannelFactory* channel = parts_.channels.find(head.path);
  if (channel == nullptr) return refuse(error_response(404, "No socket at " + head.path));
  if (auto refused = parts_.api.refuse_socket(head)) return refuse(std::move(*refused));
  stream_.expires_never();
  auto socket = std::make_shared<WebsocketSession>(stream_.release_socket());
  parts_.connections.add(socket);
  socket->run(parser_->release(), *channel);
}

void HttpSession::refuse(HttpResponse response) {
  drain_on_close_ = true;
  write(std::move(response), false);
}

void HttpSession::write(HttpResponse answer, bool keep_alive) {
  response_head_ = response_head(answer, keep_alive);
  response_body_ = answer.omit_body ? std::string() : std::move(answer.body);
  stream_.expires_after(request_timeout);
  const std::array<asio::const_buffer, 2> buffers{asio::buffer(response_head_),
                                                  asio::buffer(response_body_)};
  asio::async_write(
      stream_, buffers,
      beast::bind_front_handler(&HttpSession::on_write, shared_from_this(), !keep_alive));
}

void HttpSession::on_write(bool close, beast::error_code error, std::size_t) {
  // A large answer (the job catalogue) is not held while the connection waits for the next.
  response_head_ = std::string();
  response_body_ = std::string();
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
  if (drain_on_close_) {
    drain_on_close_ = false;
    stream_.expires_after(drain_timeout);
    buffer_.clear();
    drain();
  }
}

void HttpSession::drain() {
  // Into the same small window each time: memory stays flat whatever the client sends.
  stream_.async_read_some(buffer_.prepare(16 * 1024),
                          [self = shared_from_this()](beast::error_code error, std::size_t) {
                            if (error) return;
                            self->buffer_.clear();
                            self->drain();
                          });
}

}  // namespace korvane::server::net
