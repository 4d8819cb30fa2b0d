// OpenAI-compatible chat completions: local endpoints (Ollama, llama.cpp server, LM Studio,
// RamaLama), OpenAI and the Hugging Face router all take POST {base}/chat/completions and
// stream it as `data: {chunk}` events ended by `data: [DONE]`.
#include "ai/chat_provider.hpp"
#include "ai/reply_fields.hpp"
#include "core/json_text.hpp"

namespace korvane::server {

using nlohmann::json;

ChatCall openai_chat_call(const ProviderAccess& access, const ChatRequest& request, bool stream) {
  json messages = json::array();
  for (const auto& message : request.messages) {
    messages.push_back({{"role", message.role}, {"content", message.content}});
  }
  ChatCall call{access.base_url + "/chat/completions", {}, {}};
  if (!access.credential.empty()) {
    call.headers.emplace_back("Authorization", "Bearer " + access.credential);
  }
  json body{{"model", access.model},
            {"messages", std::move(messages)},
            {"temperature", request.temperature},
            {"max_tokens", request.max_tokens},
            {"stream", stream}};
  // Without this the token counts of a streamed reply are never sent.
  if (stream) body["stream_options"] = {{"include_usage", true}};
  call.body = body.dump();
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

Result<std::string> openai_stream_event(const SseEvent& event, StreamState& state) {
  using namespace reply_fields;
  if (event.data == "[DONE]") {
    state.finished = true;
    return std::string();
  }
  const auto chunk = parse_json_or_discarded(event.data);
  if (!chunk.is_object()) return fail(Status::invalid("a stream event is not a JSON object"));
  if (member(chunk, "error") != nullptr) return fail(Status::unavailable(error_message_of(chunk)));
  if (const auto model = text_at(chunk, "model"); !model.empty()) state.reply.model = model;
  if (const json* usage = member(chunk, "usage"); usage != nullptr && usage->is_object()) {
    state.reply.prompt_tokens = count_at(usage, "prompt_tokens");
    state.reply.completion_tokens = count_at(usage, "completion_tokens");
  }
  const json* choices = member(chunk, "choices");
  if (choices == nullptr || !choices->is_array()) {
    // The usage chunk has an empty list; anything else must carry one.
    if (member(chunk, "usage") != nullptr) return std::string();
    return fail(Status::invalid("a stream event has no choices"));
  }
  const json* choice = first_of(chunk, "choices");
  if (choice == nullptr) return std::string();
  // Some servers never send [DONE]; a finish reason ends the reply as well.
  if (const json* reason = member(*choice, "finish_reason"); reason != nullptr && reason->is_string()) {
    state.finished = true;
  }
  const json* delta = member(*choice, "delta");
  return delta != nullptr ? text_at(*delta, "content") : std::string();
}

}  // namespace korvane::server
