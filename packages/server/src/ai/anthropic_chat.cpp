// Anthropic messages API: POST {base}/messages with the system prompt apart.
#include "ai/chat_provider.hpp"
#include "ai/reply_fields.hpp"
#include "settings/provider_catalog.hpp"

namespace korvane::server {

using nlohmann::json;

ChatCall anthropic_chat_call(const ProviderAccess& access, const ChatRequest& request) {
  const auto system = system_prompt_of(request);
  json messages = json::array();
  for (const auto& message : request.messages) {
    if (message.role == "system") continue;
    messages.push_back({{"role", message.role}, {"content", message.content}});
  }
  json body{{"model", access.model},
            {"max_tokens", request.max_tokens},
            {"temperature", request.temperature},
            {"messages", std::move(messages)}};
  if (!system.empty()) body["system"] = system;
  return {access.base_url + "/messages",
          {{"x-api-key", access.credential}, {"anthropic-version", std::string(anthropic_version)}},
          body.dump()};
}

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
  if (reply.text.empty()) return fail(Status::invalid("the answer has no text"));
  reply.model = text_at(answer, "model");
  reply.prompt_tokens = count_at(member(answer, "usage"), "input_tokens");
  reply.completion_tokens = count_at(member(answer, "usage"), "output_tokens");
  return reply;
}

}  // namespace korvane::server
