#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "ai/chat_types.hpp"
#include "ai/sse_parser.hpp"
#include "core/http_client.hpp"
#include "core/http_stream.hpp"
#include "core/status.hpp"

namespace korvane::server {

class CancelSignal;

// One HTTP call of a chat completion.
struct ChatCall {
  std::string url;
  FetchHeaders headers;
  std::string body;
};

// A streamed reply while it is being read.
struct StreamState {
  ChatReply reply;
  bool finished = false;  // the provider said the reply is complete
};

// The system messages of a request joined by empty lines, for the APIs that take the system
// prompt apart from the conversation.
std::string system_prompt_of(const ChatRequest& request);

// A provider's own explanation in an error answer or error event ({ error: { message } } or
// { error: "…" }), short; empty when it gives none.
std::string error_message_of(const nlohmann::json& answer);

// The request and reply shapes of each provider family: OpenAI-compatible chat completions
// (local Ollama, llama.cpp server, LM Studio or RamaLama; OpenAI; Hugging Face), Anthropic
// messages and Gemini generateContent. A reply parser fails (invalid) when the answer holds no
// text. A stream event reader returns the text the event adds (often none), fails `invalid`
// for an event that is not the provider's format and `unavailable` for an error the provider
// reports in the stream.
ChatCall openai_chat_call(const ProviderAccess& access, const ChatRequest& request, bool stream);
Result<ChatReply> openai_chat_reply(const nlohmann::json& answer);
Result<std::string> openai_stream_event(const SseEvent& event, StreamState& state);
ChatCall anthropic_chat_call(const ProviderAccess& access, const ChatRequest& request,
                             bool stream);
Result<ChatReply> anthropic_chat_reply(const nlohmann::json& answer);
Result<std::string> anthropic_stream_event(const SseEvent& event, StreamState& state);
ChatCall gemini_chat_call(const ProviderAccess& access, const ChatRequest& request, bool stream);
Result<ChatReply> gemini_chat_reply(const nlohmann::json& answer);
Result<std::string> gemini_stream_event(const SseEvent& event, StreamState& state);

// Sends the request to the provider and reads its reply. Failures are `unavailable` with a
// sentence that names the provider and never carries the credential: not reachable, no
// answer in time, credential refused, an HTTP error (with the provider's own message), or
// an answer without text.
Result<ChatReply> complete_chat(const ProviderAccess& access, const ChatRequest& request,
                                HttpFetcher& fetcher, std::chrono::milliseconds timeout);

// Receives each piece of a streamed reply's text, in order, as it arrives. May block while the
// reader is slow: the provider is not read meanwhile.
using TextSink = std::function<void(std::string_view text)>;

// Streams the reply: every piece of text goes to `on_text` as it arrives, and the whole reply
// comes back once the provider has finished it. Besides the failures of complete_chat: a
// stream that is not the provider's format, an error the provider sends mid-stream, or a stream
// that ends before the provider finished the reply (all `unavailable`), and a cancel
// (`conflict`, "stopped"). Text already given to `on_text` is then not a reply.
Result<ChatReply> stream_chat(const ProviderAccess& access, const ChatRequest& request,
                              const StreamLimits& limits, CancelSignal& cancel,
                              const TextSink& on_text);

}  // namespace korvane::server
