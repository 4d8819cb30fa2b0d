// Gemini generateContent: POST {base}/models/{model}:generateContent; the assistant's turns
// are "model" turns and the system prompt is an instruction apart.
#include "ai/chat_provider.hpp"
#include "ai/reply_fields.hpp"

namespace korvane::server {

using nlohmann::json;

ChatCall gemini_chat_call(const ProviderAccess& access, const ChatRequest& request) {
  const auto system = system_prompt_of(request);
  json contents = json::array();
  for (const auto& message : request.messages) {
    if (message.role == "system") continue;
    contents.push_back({{"role", message.role == "assistant" ? "model" : "user"},
                        {"parts", {{{"text", message.content}}}}});
  }
  json body{{"contents", std::move(contents)},
            {"generationConfig",
             {{"temperature", request.temperature}, {"maxOutputTokens", request.max_tokens}}}};
  if (!system.empty()) body["systemInstruction"] = {{"parts", {{{"text", system}}}}};
  return {access.base_url + "/models/" + access.model + ":generateContent",
          {{"x-goog-api-key", access.credential}},
          body.dump()};
}

Result<ChatReply> gemini_chat_reply(const json& answer) {
  using namespace reply_fields;
  const json* candidate = first_of(answer, "candidates");
  const json* content = candidate != nullptr ? member(*candidate, "content") : nullptr;
  const json* parts = content != nullptr ? member(*content, "parts") : nullptr;
  ChatReply reply;
  if (parts != nullptr && parts->is_array()) {
    for (const auto& part : *parts) reply.text += text_at(part, "text");
  }
  if (reply.text.empty()) return fail(Status::invalid("the answer has no text"));
  reply.model = text_at(answer, "modelVersion");
  reply.prompt_tokens = count_at(member(answer, "usageMetadata"), "promptTokenCount");
  reply.completion_tokens = count_at(member(answer, "usageMetadata"), "candidatesTokenCount");
  return reply;
}

}  // namespace korvane::server
