#include "net/websocket_session.hpp"

#include <boost/asio/post.hpp>
#include <exception>
#include <utility>

#include "core/log.hpp"

namespace korvane::server::net {

namespace websocket = beast::websocket;

WebsocketSession::WebsocketSession(tcp::socket&& socket) : socket_(std::move(socket)) {}

void WebsocketSession::run(http::request<http::string_body> request,
                           const ChannelFactory& factory) {
  handler_ = factory(weak_from_this());
  socket_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  socket_.read_message_max(websocket_message_limit);
  socket_.async_accept(request,
                       beast::bind_front_handler(&WebsocketSession::on_accept, shared_from_this()));
}

void WebsocketSession::on_accept(beast::error_code error) {
  if (error) {
    log_network_error(error, "websocket accept");
    return finish();
  }
  do_read();
}

void WebsocketSession::do_read() {
  socket_.async_read(buffer_,
                     beast::bind_front_handler(&WebsocketSession::on_read, shared_from_this()));
}

void WebsocketSession::on_read(beast::error_code error, std::size_t) {
  if (error) {
    if (error != websocket::error::closed) log_network_error(error, "websocket read");
    return finish();
  }
  if (socket_.got_text() && handler_ && !closing_) {
    deliver(beast::buffers_to_string(buffer_.data()));
  }
  buffer_.consume(buffer_.size());
  do_read();
}

void WebsocketSession::deliver(std::string_view text) {
  try {
    handler_->on_message(text);
    return;
  } catch (const std::exception& failure) {
    log_info("websocket handler failed: {}", failure.what());
  } catch (...) {
    log_info("websocket handler failed");
  }
  // The handler may be half way through something: it gets no further frames.
  drop_handler();
  send(channel_failure_frame());
  close_with({websocket::close_code::internal_error});
}

void WebsocketSession::send(std::string text) {
  send(std::move(text), nullptr);
}

void WebsocketSession::send(std::string text, std::function<void()> written) {
  asio::post(
      socket_.get_executor(),
      [self = shared_from_this(), frame = Frame{std::move(text), std::move(written)}]() mutable {
        if (self->closing_ || self->finished_) {
          if (frame.written) frame.written();
          return;
        }
        if (self->queue_.size() >= websocket_queue_limit) {
          // The peer does not keep up: drop it instead of buffering without bound.
          if (frame.written) frame.written();
          self->close_with({websocket::close_code::policy_error});
          return;
        }
        self->queue_.push_back(std::move(frame));
        if (self->queue_.size() == 1) self->do_write();
      });
}

void WebsocketSession::do_write() {
  socket_.text(true);
  socket_.async_write(asio::buffer(queue_.front().text),
                      beast::bind_front_handler(&WebsocketSession::on_write, shared_from_this()));
}

void WebsocketSession::on_write(beast::error_code error, std::size_t) {
  if (error) {
    log_network_error(error, "websocket write");
    return finish();
  }
  auto written = std::move(queue_.front().written);
  queue_.pop_front();
  if (written) written();
  if (!queue_.empty()) {
    do_write();
  } else if (closing_) {
    closing_ = false;
    close_with(close_reason_);
  }
}

void WebsocketSession::close() {
  close_with({websocket::close_code::normal});
}

void WebsocketSession::close_with(websocket::close_reason reason) {
  // Posted like send(), so frames sent before the close still go out first.
  asio::post(socket_.get_executor(), [self = shared_from_this(), reason] {
    self->closing_ = true;
    self->close_reason_ = reason;
    if (!self->queue_.empty() || self->finished_ || !self->socket_.is_open()) return;
    self->finished_ = true;
    self->socket_.async_close(reason, [self](beast::error_code) { self->finish(); });
  });
}

void WebsocketSession::drop_handler() {
  if (!handler_) return;
  try {
    handler_->on_close();
  } catch (...) {
    log_info("websocket handler failed while closing");
  }
  handler_.reset();
}

void WebsocketSession::finish() {
  // Frames that may never go out count as done for whoever waits on them. They stay queued:
  // a write in progress still points into the first.
  for (auto& frame : queue_) {
    if (auto written = std::exchange(frame.written, nullptr)) written();
  }
  drop_handler();
  finished_ = true;
}

}  // namespace korvane::server::net
