// Gemini generateContent: POST {base}/models/{model}:generateContent (streamGenerateContent
// with alt=sse for a stream of partial answers); the assistant's turns are "model" turns and
// the system prompt is an instruction apart.
#include "ai/chat_provider.hpp"
#include "ai/reply_fields.hpp"
#include "core/json_text.hpp"

namespace korvane::server {

using nlohmann::json;

namespace {

// The text parts of the first candidate, and whether it says why it ended.
std::string candidate_text(const json& answer, bool* finished) {
  using namespace reply_fields;
  const json* candidate = first_of(answer, "candidates");
  if (candidate == nullptr) return {};
  if (finished != nullptr && !text_at(*candidate, "finishReason").empty()) *finished = true;
  const json* content = member(*candidate, "content");
  const json* parts = content != nullptr ? member(*content, "parts") : nullptr;
  std::string text;
  if (parts != nullptr && parts->is_array()) {
    for (const auto& part : *parts) text += text_at(part, "text");
  }
  return text;
}

void read_usage(const json& answer, ChatReply& reply) {
  using namespace reply_fields;
  if (const auto model = text_at(answer, "modelVersion"); !model.empty()) reply.model = model;
  if (const json* usage = member(answer, "usageMetadata"); usage != nullptr && usage->is_object()) {
    reply.prompt_tokens = count_at(usage, "promptTokenCount");
    reply.completion_tokens = count_at(usage, "candidatesTokenCount");
  }
}

}  // namespace

ChatCall gemini_chat_call(const ProviderAccess& access, const ChatRequest& request, bool stream) {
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
  return {access.base_url + "/models/" + access.model +
              (stream ? ":streamGenerateContent?alt=sse" : ":generateContent"),
          {{"x-goog-api-key", access.credential}},
          body.dump()};
}

Result<ChatReply> gemini_chat_reply(const json& answer) {
  ChatReply reply;
  reply.text = candidate_text(answer, nullptr);
  if (reply.text.empty()) return fail(Status::invalid("the answer has no text"));
  read_usage(answer, reply);
  return reply;
}

Result<std::string> gemini_stream_event(const SseEvent& event, StreamState& state) {
  const auto chunk = parse_json_or_discarded(event.data);
  if (!chunk.is_object()) return fail(Status::invalid("a stream event is not a JSON object"));
  if (reply_fields::member(chunk, "error") != nullptr) {
    return fail(Status::unavailable(error_message_of(chunk)));
  }
  if (reply_fields::member(chunk, "candidates") == nullptr &&
      reply_fields::member(chunk, "usageMetadata") == nullptr) {
    return fail(Status::invalid("a stream event has no candidates"));
  }
  read_usage(chunk, state.reply);
  return candidate_text(chunk, &state.finished);
}

}  // namespace korvane::server
