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
  // Streamed answers whose client hung up before the end.
  int abandoned_streams() const { return server_.abandoned_streams(); }

 private:
  FixtureHttpServer server_;
};

// A streamed chat reply as each provider family sends it: one server-sent event per piece of
// text, with the family's opening and closing events; `finish` false leaves the closing
// events out, as a provider that stops mid-reply.
std::vector<std::string> openai_stream(const std::vector<std::string>& texts, bool finish = true);
std::vector<std::string> anthropic_stream(const std::vector<std::string>& texts,
                                          bool finish = true);
std::vector<std::string> gemini_stream(const std::vector<std::string>& texts, bool finish = true);

// A fixture answer that streams those events as text/event-stream.
FixtureAnswer event_stream(std::vector<std::string> events,
                           std::chrono::milliseconds piece_delay = std::chrono::milliseconds(0));

}  // namespace korvane::server::testing
