// Anthropic messages API: POST {base}/messages with the system prompt apart; streamed as typed
// events (message_start, content_block_delta, message_delta, message_stop, error).
#include "ai/chat_provider.hpp"
#include "ai/reply_fields.hpp"
#include "core/json_text.hpp"
#include "settings/provider_catalog.hpp"

namespace korvane::server {

using nlohmann::json;

ChatCall anthropic_chat_call(const ProviderAccess& access, const ChatRequest& request,
                             bool stream) {
  const auto system = system_prompt_of(request);
  json messages = json::array();
  for (const auto& message : request.messages) {
    // Skipped here because system_prompt_of has already read them; the other messages keep their
    // order.
    if (message.role == "system") continue;
    messages.push_back({{"role", message.role}, {"content", message.content}});
  }
  json body{{"model", access.model},
            {"max_tokens", request.max_tokens},
            {"temperature", request.temperature},
            {"messages", std::move(messages)}};
  // The field is left out, not sent empty, when the chat has no system prompt.
  if (!system.empty()) body["system"] = system;
  if (stream) body["stream"] = true;
  return {access.base_url + "/messages",
          {{"x-api-key", access.credential}, {"anthropic-version", std::string(anthropic_version)}},
          body.dump()};
}

// Joins the text blocks in order and passes over other kinds: "Hel", a tool_use block and "lo"
// give "Hello".
Result<ChatReply> anthropic_chat_reply(const json& answer) {
  using namespace reply_fields;
  const json* content = member(answer, "content");
  if (content == nullptr || !content->is_array()) {
    return fail(Status::invalid("the answer has no content"));
  }
  ChatReply reply;
  for (const auto& block : *content) {
    if (text_at(block, "type") == "text") reply.text += text_at(block, "text");
  }
  // An answer made up only of other blocks is a failure, so callers do not receive an empty reply
  // as a success.
  if (reply.text.empty()) return fail(Status::invalid("the answer has no text"));
  reply.model = text_at(answer, "model");
  reply.prompt_tokens = count_at(member(answer, "usage"), "input_tokens");
  reply.completion_tokens = count_at(member(answer, "usage"), "output_tokens");
  return reply;
}

// Returns the text this event adds, empty for events that carry none, while model, token counts
// and the end mark gather in the state across calls. Types not handled here, such as ping, are
// passed over without an error.
Result<std::string> anthropic_stream_event(const SseEvent& event, StreamState& state) {
  using namespace reply_fields;
  const auto data = parse_json_or_discarded(event.data);
  if (!data.is_object()) return fail(Status::invalid("a stream event is not a JSON object"));
  const auto type = text_at(data, "type");
  if (type == "error") return fail(Status::unavailable(error_message_of(data)));
  if (type == "message_start") {
    if (const json* message = member(data, "message")) {
      // An event that names no model leaves the one already in the state.
      if (const auto model = text_at(*message, "model"); !model.empty()) state.reply.model = model;
      state.reply.prompt_tokens = count_at(member(*message, "usage"), "input_tokens");
    }
  } else if (type == "content_block_delta") {
    const json* delta = member(data, "delta");
    if (delta != nullptr && text_at(*delta, "type") == "text_delta") return text_at(*delta, "text");
  } else if (type == "message_delta") {
    if (const json* usage = member(data, "usage"); usage != nullptr && usage->is_object()) {
      // Assigned, not added, because the API reports a running total: counts of 10 and then 25
      // mean 25 tokens, not 35.
      state.reply.completion_tokens = count_at(usage, "output_tokens");
    }
  } else if (type == "message_stop") {
    // The end is marked only by this event, so a stream that breaks off earlier leaves this
    // function without having set it.
    state.finished = true;
  } else if (type.empty()) {
    // Separates an event without a type, which is malformed, from one whose type is merely
    // unknown.
    return fail(Status::invalid("a stream event has no type"));
  }
  return std::string();
}

}  // namespace korvane::server
