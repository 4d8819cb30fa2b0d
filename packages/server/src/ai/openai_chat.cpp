// OpenAI-compatible chat completions: local endpoints (Ollama, RamaLama), OpenAI and the
// Hugging Face router all take POST {base}/chat/completions.
#include "ai/chat_provider.hpp"
#include "ai/reply_fields.hpp"

namespace korvane::server {

using nlohmann::json;

ChatCall openai_chat_call(const ProviderAccess& access, const ChatRequest& request) {
  json messages = json::array();
  for (const auto& message : request.messages) {
    messages.push_back({{"role", message.role}, {"content", message.content}});
  }
  ChatCall call{access.base_url + "/chat/completions", {}, {}};
  if (!access.credential.empty()) {
    call.headers.emplace_back("Authorization", "Bearer " + access.credential);
  }
  call.body = json{
      {"model", access.model},
      {"messages", std::move(messages)},
      {"temperature", request.temperature},
      {"max_tokens", request.max_tokens},
      {"stream",
       false}}.dump();
  return call;
}

Result<ChatReply> openai_chat_reply(const json& answer) {
  using namespace reply_fields;
  const json* choice = first_of(answer, "choices");
  const json* message = choice != nullptr ? member(*choice, "message") : nullptr;
  const json* content = message != nullptr ? member(*message, "content") : nullptr;
  if (content == nullptr || !content->is_string()) {
    return fail(Status::invalid("the answer has no message text"));
  }
  ChatReply reply;
  reply.text = content->get<std::string>();
  reply.model = text_at(answer, "model");
  reply.prompt_tokens = count_at(member(answer, "usage"), "prompt_tokens");
  reply.completion_tokens = count_at(member(answer, "usage"), "completion_tokens");
  return reply;
}

}  // namespace korvane::server
