#include "ai/chat_store.hpp"

#include <algorithm>

#include "core/crypto.hpp"
#include "core/json_fields.hpp"
#include "core/text.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::size_t title_length = 80;

Outcome insert_message(Connection& connection, std::string_view session_id,
                       StoredChatMessage& message) {
  message.id = "msg_" + random_token(16);
  auto statement = connection.prepare(
      "INSERT INTO chat_messages (id, session_id, role, content, provider, model, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  if (!statement) return fail(statement.error());
  const auto optional = [](const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
  };
  return statement
      ->bind_all(message.id, session_id, message.role, message.content, optional(message.provider),
                 optional(message.model), message.created_at)
      .run();
}

}  // namespace

json StoredChatMessage::to_json(std::string_view session_id) const {
  json out{{"id", id},
           {"role", role},
           {"content", content},
           {"timestamp", created_at},
           {"sessionId", session_id}};
  if (!provider.empty()) out["provider"] = provider;
  if (!model.empty()) out["model"] = model;
  return out;
}

Result<std::vector<ChatMessage>> recent_history(Connection& connection,
                                                std::string_view session_id,
                                                std::size_t max_messages, std::size_t max_chars) {
  auto statement = connection.prepare(
      "SELECT role, content FROM chat_messages WHERE session_id = ?1 AND role IN ('user', "
      "'assistant') ORDER BY created_at DESC, rowid DESC LIMIT ?2");
  if (!statement) return fail(statement.error());
  statement->bind_all(session_id, static_cast<std::int64_t>(max_messages));
  std::vector<ChatMessage> newest_first;
  std::size_t chars = 0;
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto content = statement->text(1);
    chars += utf8_length(content);
    if (chars > max_chars && !newest_first.empty()) break;
    newest_first.push_back({statement->text(0), std::move(content)});
  }
  std::ranges::reverse(newest_first);
  return newest_first;
}

Outcome store_exchange(Connection& connection, ChatExchange& exchange) {
  auto session = connection.prepare(
      "INSERT INTO chat_sessions (id, title, created_at, updated_at) VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT (id) DO UPDATE SET updated_at = excluded.updated_at");
  if (!session) return fail(session.error());
  const auto title = truncate_utf8(collapse_spaces(exchange.user.content), title_length);
  if (auto opened = session
                        ->bind_all(exchange.session_id, title, exchange.user.created_at,
                                   exchange.assistant.created_at)
                        .run();
      !opened) {
    return opened;
  }
  if (auto stored = insert_message(connection, exchange.session_id, exchange.user); !stored) {
    return stored;
  }
  return insert_message(connection, exchange.session_id, exchange.assistant);
}

Result<json> list_conversations(Connection& connection) {
  auto statement = connection.prepare(
      "SELECT s.id, s.title, s.created_at, s.updated_at, "
      "(SELECT count(*) FROM chat_messages m WHERE m.session_id = s.id) "
      "FROM chat_sessions s ORDER BY s.updated_at DESC, s.rowid DESC");
  if (!statement) return fail(statement.error());
  json out = json::array();
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return out;
    out.push_back({{"id", statement->text(0)},
                   {"title", statement->text(1)},
                   {"createdAt", statement->text(2)},
                   {"updatedAt", statement->text(3)},
                   {"messageCount", statement->integer(4)}});
  }
}

Result<std::optional<json>> load_conversation(Connection& connection,
                                              std::string_view session_id) {
  auto session = connection.prepare(
      "SELECT title, created_at, updated_at FROM chat_sessions WHERE id = ?1");
  if (!session) return fail(session.error());
  session->bind(1, session_id);
  auto found = session->step();
  if (!found) return fail(found.error());
  if (!*found) return std::nullopt;
  json conversation{{"id", session_id},
                    {"title", session->text(0)},
                    {"createdAt", session->text(1)},
                    {"updatedAt", session->text(2)},
                    {"messages", json::array()}};
  auto messages = connection.prepare(
      "SELECT id, role, content, created_at, provider, model FROM chat_messages "
      "WHERE session_id = ?1 ORDER BY created_at, rowid");
  if (!messages) return fail(messages.error());
  messages->bind(1, session_id);
  while (true) {
    auto row = messages->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    const StoredChatMessage message{messages->text(0), messages->text(1), messages->text(2),
                                    messages->text(3), messages->optional_text(4).value_or(""),
                                    messages->optional_text(5).value_or("")};
    conversation["messages"].push_back(message.to_json(session_id));
  }
  return conversation;
}

}  // namespace korvane::server
