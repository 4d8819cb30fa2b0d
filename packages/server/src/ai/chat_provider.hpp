#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "ai/chat_types.hpp"
#include "core/http_client.hpp"
#include "core/status.hpp"

namespace korvane::server {

// One HTTP call of a chat completion.
struct ChatCall {
  std::string url;
  FetchHeaders headers;
  std::string body;
};

// The system messages of a request joined by empty lines, for the APIs that take the system
// prompt apart from the conversation.
std::string system_prompt_of(const ChatRequest& request);

// The request and reply shapes of each provider family: OpenAI-compatible chat completions
// (local Ollama or RamaLama, OpenAI, Hugging Face), Anthropic messages and Gemini
// generateContent. A reply parser fails (invalid) when the answer holds no text.
ChatCall openai_chat_call(const ProviderAccess& access, const ChatRequest& request);
Result<ChatReply> openai_chat_reply(const nlohmann::json& answer);
ChatCall anthropic_chat_call(const ProviderAccess& access, const ChatRequest& request);
Result<ChatReply> anthropic_chat_reply(const nlohmann::json& answer);
ChatCall gemini_chat_call(const ProviderAccess& access, const ChatRequest& request);
Result<ChatReply> gemini_chat_reply(const nlohmann::json& answer);

// Sends the request to the provider and reads its reply. Failures are `unavailable` with a
// sentence that names the provider and never carries the credential: not reachable, no
// answer in time, credential refused, an HTTP error (with the provider's own message), or
// an answer without text.
Result<ChatReply> complete_chat(const ProviderAccess& access, const ChatRequest& request,
                                HttpFetcher& fetcher, std::chrono::milliseconds timeout);

}  // namespace korvane::server
