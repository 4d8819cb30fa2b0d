#include "ai/chat_assistant.hpp"

#include <cctype>

#include "ai/ai_service.hpp"
#include "ai/job_apply_marker.hpp"
#include "ai/reply_fields.hpp"
#include "core/clock.hpp"
#include "core/crypto.hpp"
#include "core/json_fields.hpp"
#include "core/text.hpp"
#include "settings/settings_service.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::size_t history_messages = 20;
constexpr std::size_t history_chars = 16'000;

// The client makes conversation ids (random UUIDs); anything else gets an id of our own.
std::string session_id_for(const std::optional<std::string>& requested) {
  const auto usable = [](const std::string& id) {
    if (id.size() < 8 || id.size() > 128) return false;
    for (const unsigned char c : id) {
      if (!std::isalnum(c) && c != '-' && c != '_') return false;
    }
    return true;
  };
  if (requested && usable(*requested)) return *requested;
  return "chat_" + random_token(16);
}

Result<ChatTurn> read_turn(const json& object, std::string_view message_key) {
  JsonFields fields(object);
  auto message = fields.required_text(message_key, max_chat_message_chars);
  if (!message) return fail(message.error());
  auto session = fields.text("sessionId", 1000);
  if (!session) return fail(session.error());
  return ChatTurn{session_id_for(*session), std::move(*message), std::nullopt};
}

bool web_address(std::string_view text) {
  const auto lowered = to_lower(text);
  return lowered.starts_with("http://") || lowered.starts_with("https://");
}

// Whether the record exists; an empty or absent id counts as fine.
bool known_or_absent(Connection& connection, std::string_view sql, const json& fields,
                     std::string_view key) {
  const auto id = trim(reply_fields::text_at(fields, key));
  if (id.empty()) return true;
  auto statement = connection.prepare(sql);
  if (!statement) return false;
  statement->bind(1, id);
  auto row = statement->step();
  return row && *row;
}

}  // namespace

Result<ChatTurn> read_http_chat_turn(const json& body) {
  auto turn = read_turn(body, "message");
  if (!turn) return turn;
  if (const auto found = body.find("context"); found != body.end() && found->is_object()) {
    turn->context = read_chat_context(*found);
  }
  return turn;
}

Result<ChatTurn> read_socket_chat_turn(const json& frame) { return read_turn(frame, "content"); }

json chat_answer(const ChatExchange& exchange) {
  const auto& reply = exchange.assistant;
  return {{"message", reply.content}, {"id", reply.id},           {"sessionId", exchange.session_id},
          {"timestamp", reply.created_at}, {"provider", reply.provider}, {"model", reply.model}};
}

Result<ChatRequest> ChatAssistant::request_for(const ChatTurn& turn) const {
  auto record = settings_.record();
  if (!record) return fail(record.error());
  return database_.read([&](Connection& connection) -> Result<ChatRequest> {
    auto system = chat_system_prompt(connection, (*record)->value, turn.context);
    if (!system) return fail(system.error());
    auto history = recent_history(connection, turn.session_id, history_messages, history_chars);
    if (!history) return fail(history.error());
    ChatRequest request;
    request.temperature = 0.6;
    request.max_tokens = 1200;
    request.messages.push_back({"system", std::move(*system)});
    for (auto& message : *history) request.messages.push_back(std::move(message));
    request.messages.push_back({"user", turn.message});
    return request;
  });
}

bool ChatAssistant::marker_allowed(const ChatTurn& turn, std::string_view marker,
                                   const json& fields) const {
  if (!fields.is_object() || turn.message.find(marker) != std::string::npos) return false;
  const auto text = [&](std::string_view key) { return trim(reply_fields::text_at(fields, key)); };
  if (text("action") != "job_apply" || !web_address(text("jobUrl"))) return false;
  if (text("resumeId").empty()) return false;
  return database_.read([&](Connection& connection) {
    return known_or_absent(connection, "SELECT 1 FROM resumes WHERE id = ?1", fields, "resumeId") &&
           known_or_absent(connection, "SELECT 1 FROM jobs WHERE id = ?1", fields, "jobId") &&
           known_or_absent(connection, "SELECT 1 FROM cover_letters WHERE id = ?1", fields,
                           "coverLetterId");
  });
}

Result<ChatExchange> ChatAssistant::finish(const ChatTurn& turn, const std::string& asked_at,
                                           ChatReply reply) const {
  auto content = trim(reply.text);
  if (content.empty()) return fail(Status::unavailable("The assistant's reply held nothing to show"));
  ChatExchange exchange{turn.session_id,
                        {.role = "user", .content = turn.message, .created_at = asked_at},
                        {.role = "assistant",
                         .content = std::move(content),
                         .created_at = now_iso8601(),
                         .provider = std::move(reply.provider),
                         .model = std::move(reply.model)}};
  auto stored = database_.write(
      [&](Connection& connection) { return store_exchange(connection, exchange); });
  if (!stored) return fail(stored.error());
  return exchange;
}

Result<ChatExchange> ChatAssistant::reply(const ChatTurn& turn) const {
  const auto asked_at = now_iso8601();
  auto request = request_for(turn);
  if (!request) return fail(request.error());
  auto reply = ai_.complete("chat", *request);
  if (!reply) return fail(reply.error());
  JobApplyMarkerFilter filter([&](std::string_view marker, const json& fields) {
    return marker_allowed(turn, marker, fields);
  });
  reply->text = filter.push(reply->text) + filter.finish();
  return finish(turn, asked_at, std::move(*reply));
}

Result<ChatExchange> ChatAssistant::stream(const ChatTurn& turn, CancelSignal& cancel,
                                           const TextSink& on_text) const {
  const auto asked_at = now_iso8601();
  auto request = request_for(turn);
  if (!request) return fail(request.error());
  JobApplyMarkerFilter filter([&](std::string_view marker, const json& fields) {
    return marker_allowed(turn, marker, fields);
  });
  std::string shown;
  const auto pass = [&](std::string text) {
    if (text.empty()) return;
    shown += text;
    on_text(text);
  };
  auto reply = ai_.stream("chat", *request, cancel,
                          [&](std::string_view text) { pass(filter.push(text)); });
  if (!reply) return fail(reply.error());
  pass(filter.finish());
  reply->text = std::move(shown);
  return finish(turn, asked_at, std::move(*reply));
}

}  // namespace korvane::server
