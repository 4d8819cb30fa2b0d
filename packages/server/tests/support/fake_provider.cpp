#include "support/fake_provider.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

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

namespace {

using nlohmann::json;

std::string data_event(const json& data) { return "data: " + data.dump() + "\n\n"; }

std::string typed_event(const std::string& type, json data) {
  data["type"] = type;
  return "event: " + type + "\ndata: " + data.dump() + "\n\n";
}

}  // namespace

std::vector<std::string> openai_stream(const std::vector<std::string>& texts, bool finish) {
  std::vector<std::string> events;
  events.push_back(data_event(
      {{"model", "fake-model"}, {"choices", {{{"index", 0}, {"delta", {{"role", "assistant"}}}}}}}));
  for (const auto& text : texts) {
    events.push_back(data_event({{"model", "fake-model"},
                                 {"choices", {{{"index", 0}, {"delta", {{"content", text}}}}}}}));
  }
  if (finish) {
    events.push_back(data_event(
        {{"model", "fake-model"},
         {"choices", {{{"index", 0}, {"delta", json::object()}, {"finish_reason", "stop"}}}}}));
    events.push_back(data_event({{"model", "fake-model"},
                                 {"choices", json::array()},
                                 {"usage", {{"prompt_tokens", 11}, {"completion_tokens", 5}}}}));
    events.push_back("data: [DONE]\n\n");
  }
  return events;
}

std::vector<std::string> anthropic_stream(const std::vector<std::string>& texts, bool finish) {
  std::vector<std::string> events;
  events.push_back(typed_event(
      "message_start",
      {{"message", {{"model", "fake-claude"}, {"usage", {{"input_tokens", 11}}}}}}));
  events.push_back(typed_event("content_block_start",
                               {{"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}}));
  events.push_back(": keep-alive comment\n\n");
  for (const auto& text : texts) {
    events.push_back(typed_event(
        "content_block_delta", {{"index", 0}, {"delta", {{"type", "text_delta"}, {"text", text}}}}));
  }
  if (finish) {
    events.push_back(typed_event("content_block_stop", {{"index", 0}}));
    events.push_back(typed_event("message_delta", {{"delta", {{"stop_reason", "end_turn"}}},
                                                   {"usage", {{"output_tokens", 5}}}}));
    events.push_back(typed_event("message_stop", json::object()));
  }
  return events;
}

std::vector<std::string> gemini_stream(const std::vector<std::string>& texts, bool finish) {
  std::vector<std::string> events;
  // A finished reply without text still ends with one chunk that carries the finish reason.
  const std::size_t chunks = finish ? std::max<std::size_t>(texts.size(), 1) : texts.size();
  for (std::size_t i = 0; i < chunks; ++i) {
    json candidate{{"content", {{"role", "model"}, {"parts", json::array()}}}};
    if (i < texts.size()) candidate["content"]["parts"].push_back({{"text", texts[i]}});
    const bool last = i + 1 == chunks;
    if (last && finish) candidate["finishReason"] = "STOP";
    json chunk{{"candidates", {candidate}}, {"modelVersion", "fake-gemini"}};
    if (last && finish) {
      chunk["usageMetadata"] = {{"promptTokenCount", 11}, {"candidatesTokenCount", 5}};
    }
    // Gemini separates its events with CRLF.
    events.push_back("data: " + chunk.dump() + "\r\n\r\n");
  }
  return events;
}

FixtureAnswer event_stream(std::vector<std::string> events, std::chrono::milliseconds piece_delay) {
  return {.content_type = "text/event-stream",
          .pieces = std::move(events),
          .piece_delay = piece_delay};
}

}  // namespace korvane::server::testing
