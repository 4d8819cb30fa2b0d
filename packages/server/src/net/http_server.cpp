#include "net/http_server.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <exception>
#include <functional>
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

namespace {

// One I/O loop per network thread, each run by its thread alone: a connection lives on one
// loop, so its handlers run one at a time without a strand, and the threads do not
// contend for one queue or wake each other for every socket event.
std::vector<std::unique_ptr<asio::io_context>> network_loops(int threads) {
  std::vector<std::unique_ptr<asio::io_context>> loops;
  for (int i = 0; i < std::max(threads, 1); ++i) {
    loops.push_back(std::make_unique<asio::io_context>(1));
  }
  return loops;
}

}  // namespace

struct HttpServer::State {
  State(Api& api, const SocketChannels& channels, WorkQueue& slow_work, NetworkOptions options)
      : loops(network_loops(options.network_threads)),
        quick_work(static_cast<std::size_t>(options.quick_threads)),
        connections(connection_cap(options.max_connections)),
        parts{api, channels, quick_work, slow_work, connections} {}

  asio::io_context& first_loop() { return *loops.front(); }
  void stop() {
    for (auto& loop : loops) loop->stop();
  }

  std::vector<std::unique_ptr<asio::io_context>> loops;
  WorkQueue quick_work;
  ConnectionTracker connections;
  ServerParts parts;
};

HttpServer::HttpServer(Api& api, const SocketChannels& channels, WorkQueue& slow_work,
                       NetworkOptions options)
    : state_(std::make_unique<State>(api, channels, slow_work, options)) {}

HttpServer::~HttpServer() {
  state_->stop();
}

Result<std::uint16_t> HttpServer::listen(const std::string& host, std::uint16_t port) {
  beast::error_code error;
  tcp::resolver resolver(state_->first_loop());
  const auto endpoints = resolver.resolve(host, std::to_string(port), error);
  if (error || endpoints.empty()) {
    return fail(Status::invalid("HOST must be an address of this computer, got '" + host +
                                "': " + error.message()));
  }
  const tcp::endpoint endpoint = *endpoints.begin();
  tcp::acceptor acceptor(state_->first_loop());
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
  std::make_shared<Listener>(std::move(acceptor), state_->loops, state_->parts)->run();
  return bound;
}

void HttpServer::run() {
  asio::signal_set signals(state_->first_loop(), SIGINT, SIGTERM);
  signals.async_wait([this](beast::error_code, int) { state_->stop(); });
  const auto serve = [](asio::io_context& loop) {
    // Nothing a handler does should escape to here; if something does, one connection is
    // lost and the loop carries on. A loop with nothing to do yet (no connection) waits for
    // one instead of returning.
    const auto guard = asio::make_work_guard(loop);
    while (true) {
      try {
        loop.run();
        return;
      } catch (const std::exception& error) {
        log_info("network thread: {}", error.what());
      } catch (...) {
        log_info("network thread: unknown failure");
      }
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < state_->loops.size(); ++i) {
    threads.emplace_back(serve, std::ref(*state_->loops[i]));
  }
  serve(state_->first_loop());
  for (auto& thread : threads) thread.join();
}

}  // namespace korvane::server
