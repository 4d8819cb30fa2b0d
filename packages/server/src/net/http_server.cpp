#include "net/http_server.hpp"

#include <sys/resource.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <exception>
#include <thread>
#include <vector>

#include "core/log.hpp"
#include "core/work_queue.hpp"
#include "net/connection_tracker.hpp"
#include "net/listener.hpp"

namespace korvane::server {

using namespace net;

namespace {

// Descriptors kept back for the database, the runner's pipes and outbound calls.
constexpr std::size_t reserved_descriptors = 64;

std::size_t connection_cap(std::size_t wanted) {
  const auto limit = raise_open_file_limit(8192);
  return std::clamp<std::size_t>(limit > reserved_descriptors ? limit - reserved_descriptors : 1,
                                 1, wanted);
}

}  // namespace

std::size_t raise_open_file_limit(std::size_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  const rlim_t target =
      limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(limit.rlim_max, wanted);
  if (limit.rlim_cur < target) {
    limit.rlim_cur = target;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

struct HttpServer::State {
  State(Api& api, const SocketChannels& channels, WorkQueue& slow_work, NetworkOptions options)
      : options(options),
        context(options.network_threads),
        quick_work(static_cast<std::size_t>(options.quick_threads)),
        connections(connection_cap(options.max_connections)),
        parts{api, channels, quick_work, slow_work, connections} {}

  NetworkOptions options;
  asio::io_context context;
  WorkQueue quick_work;
  ConnectionTracker connections;
  ServerParts parts;
};

HttpServer::HttpServer(Api& api, const SocketChannels& channels, WorkQueue& slow_work,
                       NetworkOptions options)
    : state_(std::make_unique<State>(api, channels, slow_work, options)) {}

HttpServer::~HttpServer() {
  state_->context.stop();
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
  std::make_shared<Listener>(state_->context, std::move(acceptor), state_->parts)->run();
  return bound;
}

void HttpServer::run() {
  asio::signal_set signals(state_->context, SIGINT, SIGTERM);
  signals.async_wait([this](beast::error_code, int) { state_->context.stop(); });
  const auto serve = [this] {
    // Nothing a handler does should escape to here; if something does, one connection is
    // lost and the loop carries on.
    while (true) {
      try {
        state_->context.run();
        return;
      } catch (const std::exception& error) {
        log_info("network thread: {}", error.what());
      } catch (...) {
        log_info("network thread: unknown failure");
      }
    }
  };
  std::vector<std::thread> threads;
  for (int i = 1; i < state_->options.network_threads; ++i) threads.emplace_back(serve);
  serve();
  for (auto& thread : threads) thread.join();
}

}  // namespace korvane::server
