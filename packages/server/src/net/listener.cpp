#include "net/listener.hpp"

#include <boost/asio/strand.hpp>

#include "core/log.hpp"
#include "net/http_session.hpp"

namespace korvane::server::net {

void log_network_error(beast::error_code error, const char* what) {
  if (error == asio::error::operation_aborted) return;
  log_info("{}: {}", what, error.message());
}

Listener::Listener(asio::io_context& context, tcp::acceptor&& acceptor, Api& api,
                   const SocketChannels& channels, asio::thread_pool& workers)
    : context_(context),
      acceptor_(std::move(acceptor)),
      api_(api),
      channels_(channels),
      workers_(workers) {}

void Listener::run() {
  do_accept();
}

void Listener::do_accept() {
  acceptor_.async_accept(asio::make_strand(context_),
                         beast::bind_front_handler(&Listener::on_accept, shared_from_this()));
}

void Listener::on_accept(beast::error_code error, tcp::socket socket) {
  if (error) {
    log_network_error(error, "accept");
    if (error == asio::error::operation_aborted) return;
  } else {
    std::make_shared<HttpSession>(std::move(socket), api_, channels_, workers_)->run();
  }
  do_accept();
}

}  // namespace korvane::server::net
