#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/chat_types.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Connection;

// One stored message of a conversation.
struct StoredChatMessage {
  std::string id;
  std::string role;  // user or assistant
  std::string content;
  std::string created_at;
  std::string provider;  // empty for the user's messages
  std::string model;

  nlohmann::json to_json(std::string_view session_id) const;
};

// A finished exchange: the user's message and the complete reply to it. Only complete replies
// are stored, so a conversation never holds half an answer.
struct ChatExchange {
  std::string session_id;
  StoredChatMessage user;
  StoredChatMessage assistant;
};

// The conversation's latest messages, oldest first: at most `max_messages`, and no more of
// the oldest than fit in `max_chars` characters together. Empty for an unknown session.
Result<std::vector<ChatMessage>> recent_history(Connection& connection,
                                                std::string_view session_id,
                                                std::size_t max_messages, std::size_t max_chars);

// Stores the exchange, opening the conversation (titled after its first message) when it is
// new. Message ids are made here.
Outcome store_exchange(Connection& connection, ChatExchange& exchange);

// The conversations, most recently active first: id, title, messageCount, createdAt, updatedAt.
Result<nlohmann::json> list_conversations(Connection& connection);

// One conversation with its messages in order; nothing when there is no such conversation.
Result<std::optional<nlohmann::json>> load_conversation(Connection& connection,
                                                        std::string_view session_id);

}  // namespace korvane::server
