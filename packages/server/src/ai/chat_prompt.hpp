#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

// What the client says the user is looking at (the `context` of an HTTP chat request). It only
// colours the assistant's instructions, so it is read leniently: members of the wrong kind are
// ignored and texts are cut short.
struct ChatContext {
  std::string source;
  std::string domain;
  std::string path;
  std::string entity_type;
  std::string entity_id;
  std::string entity_label;
};

ChatContext read_chat_context(const nlohmann::json& context);

// The system prompt of a chat turn: who the assistant is (from the brand settings), what the
// workspace holds (its resumes with their ids, a few counts), what the user is looking at when
// the context says, and when the assistant may propose an automated job application.
Result<std::string> chat_system_prompt(Connection& connection,
                                       const nlohmann::json& settings_record,
                                       const std::optional<ChatContext>& context);

}  // namespace korvane::server
