#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "ai/chat_prompt.hpp"
#include "ai/chat_provider.hpp"
#include "ai/chat_store.hpp"
#include "core/status.hpp"

namespace korvane::server {

class AiService;
class CancelSignal;
class Database;
class SettingsService;

// One message of the user to the assistant.
struct ChatTurn {
  std::string session_id;  // the conversation it belongs to (made up when the client's is unusable)
  std::string message;     // trimmed, not empty
  std::optional<ChatContext> context;  // what the user is looking at (HTTP requests only)
};

inline constexpr std::size_t max_chat_message_chars = 8000;

// Reads { message, sessionId, context } of POST /api/ai/chat. invalid for a missing, blank or
// over-long message.
Result<ChatTurn> read_http_chat_turn(const nlohmann::json& body);
// Reads { content, sessionId }, the request frame of the chat socket; the same rules.
Result<ChatTurn> read_socket_chat_turn(const nlohmann::json& frame);

// The answer of POST /api/ai/chat: message, id, sessionId, timestamp, provider, model.
nlohmann::json chat_answer(const ChatExchange& exchange);

// The workspace's assistant: each turn goes to the provider routed for `chat` with the
// conversation so far and the workspace's facts, and the finished exchange is stored. A
// job-apply marker in the reply survives only when it names a resume (and job or cover letter)
// of this workspace and a web address, and is not a copy of the user's own words.
class ChatAssistant {
 public:
  ChatAssistant(Database& database, SettingsService& settings, AiService& ai)
      : database_(database), settings_(settings), ai_(ai) {}

  Result<ChatExchange> reply(const ChatTurn& turn) const;
  // The same, streamed: the reply's text goes to `on_text` piece by piece as it arrives. A
  // failure or a cancel stores nothing.
  Result<ChatExchange> stream(const ChatTurn& turn, CancelSignal& cancel,
                              const TextSink& on_text) const;

 private:
  Result<ChatRequest> request_for(const ChatTurn& turn) const;
  bool marker_allowed(const ChatTurn& turn, std::string_view marker,
                      const nlohmann::json& fields) const;
  Result<ChatExchange> finish(const ChatTurn& turn, const std::string& asked_at,
                              ChatReply reply) const;

  Database& database_;
  SettingsService& settings_;
  AiService& ai_;
};

}  // namespace korvane::server
