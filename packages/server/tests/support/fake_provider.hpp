#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fixture_http_server.hpp"

namespace korvane::server::testing {

// An OpenAI-compatible provider on loopback: answers every request with a fixed status and
// body, optionally after a delay (to trip the caller's time-out), or with what a handler
// computes from the request (chat completions that depend on the prompt).
class FakeProvider {
 public:
  FakeProvider(int status, std::string body,
               std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  explicit FakeProvider(FixtureHttpServer::Handler handler);

  std::uint16_t port() const { return server_.port(); }
  // Base URL as the settings store it: http://127.0.0.1:<port>/v1
  std::string base_url() const;
  // "METHOD target HTTP/1.1" of every request.
  std::vector<std::string> request_lines() const;
  std::vector<FixtureRequest> requests() const { return server_.requests(); }

 private:
  FixtureHttpServer server_;
};

}  // namespace korvane::server::testing
