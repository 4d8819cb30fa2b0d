#include "net/listener.hpp"

#include "core/log.hpp"
#include "net/connection_tracker.hpp"
#include "net/http_session.hpp"

namespace korvane::server::net {
namespace {

constexpr std::chrono::milliseconds first_backoff{50};
constexpr std::chrono::milliseconds longest_backoff{1000};

bool out_of_descriptors(beast::error_code error) {
  return error == asio::error::no_descriptors ||
         error == beast::errc::make_error_code(beast::errc::too_many_files_open_in_system) ||
         error == asio::error::no_buffer_space || error == asio::error::no_memory;
}

}  // namespace

void log_network_error(beast::error_code error, const char* what) {
  if (error == asio::error::operation_aborted) return;
  log_info("{}: {}", what, error.message());
}

Listener::Listener(tcp::acceptor&& acceptor,
                   std::span<const std::unique_ptr<asio::io_context>> loops, ServerParts& parts)
    : acceptor_(std::move(acceptor)),
      loops_(loops),
      parts_(parts),
      retry_(acceptor_.get_executor()) {}

void Listener::run() {
  do_accept();
}

void Listener::do_accept() {
  auto& loop = *loops_[next_loop_];
  next_loop_ = (next_loop_ + 1) % loops_.size();
  acceptor_.async_accept(loop, beast::bind_front_handler(&Listener::on_accept, shared_from_this()));
}

void Listener::on_accept(beast::error_code error, tcp::socket socket) {
  if (error == asio::error::operation_aborted) return;
  if (error && out_of_descriptors(error)) return back_off();
  if (error) {
    log_network_error(error, "accept");
    return do_accept();
  }
  backoff_ = std::chrono::milliseconds(0);
  auto& connections = parts_.connections;
  if (connections.open_count() >= connections.capacity() && !connections.shed_oldest_idle()) {
    // Every connection is in the middle of a request: this one waits its turn elsewhere.
    beast::error_code ignored;
    socket.close(ignored);
    return do_accept();
  }
  // Streamed chunks and socket messages are small writes that must leave at once, not wait for
  // the acknowledgement of the one before (Nagle's algorithm).
  beast::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  auto session = std::make_shared<HttpSession>(std::move(socket), parts_);
  connections.add(session);
  session->run();
  do_accept();
}

void Listener::back_off() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_starved_log_ > std::chrono::seconds(10)) {
    log_info("accept: out of file descriptors; closing idle connections");
    last_starved_log_ = now;
  }
  backoff_ = std::min(longest_backoff, std::max(first_backoff, backoff_ * 2));
  // A descriptor held by an idle keep-alive connection is better spent on a new request.
  parts_.connections.shed_oldest_idle();
  retry_.expires_after(backoff_);
  retry_.async_wait([self = shared_from_this()](beast::error_code error) {
    if (!error) self->do_accept();
  });
}

}  // namespace korvane::server::net
