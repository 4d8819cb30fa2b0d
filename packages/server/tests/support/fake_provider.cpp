#include "support/fake_provider.hpp"

namespace korvane::server::testing {

FakeProvider::FakeProvider(int status, std::string body, std::chrono::milliseconds delay)
    : server_([status, body = std::move(body), delay](const FixtureRequest&) {
        return FixtureAnswer{.status = status, .body = body, .delay = delay};
      }) {}

FakeProvider::FakeProvider(FixtureHttpServer::Handler handler) : server_(std::move(handler)) {}

std::string FakeProvider::base_url() const {
  return server_.url("/v1");
}

std::vector<std::string> FakeProvider::request_lines() const {
  std::vector<std::string> lines;
  for (const auto& request : server_.requests()) {
    lines.push_back(request.method + " " + request.target + " HTTP/1.1");
  }
  return lines;
}

}  // namespace korvane::server::testing
