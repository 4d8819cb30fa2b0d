#include "net/http_server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <thread>
#include <vector>

#include "net/listener.hpp"

namespace korvane::server {

using namespace net;

struct HttpServer::State {
  State(Api& api, const SocketChannels& channels, NetworkOptions options)
      : api(api),
        channels(channels),
        options(options),
        context(options.network_threads),
        workers(static_cast<std::size_t>(options.worker_threads)) {}

  Api& api;
  const SocketChannels& channels;
  NetworkOptions options;
  asio::io_context context;
  asio::thread_pool workers;
};

HttpServer::HttpServer(Api& api, const SocketChannels& channels, NetworkOptions options)
    : state_(std::make_unique<State>(api, channels, options)) {}

HttpServer::~HttpServer() {
  state_->context.stop();
  state_->workers.join();
}

Result<std::uint16_t> HttpServer::listen(const std::string& host, std::uint16_t port) {
  beast::error_code error;
  tcp::resolver resolver(state_->context);
  const auto endpoints = resolver.resolve(host, std::to_string(port), error);
  if (error || endpoints.empty()) {
    return fail(Status::invalid("HOST must be an address of this computer, got '" + host +
                                "': " + error.message()));
  }
  const tcp::endpoint endpoint = *endpoints.begin();
  tcp::acceptor acceptor(state_->context);
  const auto refused = [&] {
    return fail(Status::unavailable("cannot listen on " + host + ":" + std::to_string(port) + ": " +
                                    error.message()));
  };
  acceptor.open(endpoint.protocol(), error);
  if (error) return refused();
  acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (error) return refused();
  acceptor.bind(endpoint, error);
  if (error) return refused();
  acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return refused();
  const auto bound = acceptor.local_endpoint().port();
  std::make_shared<Listener>(state_->context, std::move(acceptor), state_->api, state_->channels,
                             state_->workers)
      ->run();
  return bound;
}

void HttpServer::run() {
  asio::signal_set signals(state_->context, SIGINT, SIGTERM);
  signals.async_wait([this](beast::error_code, int) { state_->context.stop(); });
  std::vector<std::thread> threads;
  for (int i = 1; i < state_->options.network_threads; ++i) {
    threads.emplace_back([this] { state_->context.run(); });
  }
  state_->context.run();
  for (auto& thread : threads) thread.join();
}

}  // namespace korvane::server
