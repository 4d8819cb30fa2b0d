#include "ai/chat_provider.hpp"

#include "ai/reply_fields.hpp"
#include "core/text.hpp"
#include "settings/provider_catalog.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

struct ProviderFamily {
  ChatCall (*call)(const ProviderAccess&, const ChatRequest&);
  Result<ChatReply> (*reply)(const json&);
};

ProviderFamily family_of(std::string_view provider) {
  if (provider == "claude") return {anthropic_chat_call, anthropic_chat_reply};
  if (provider == "gemini") return {gemini_chat_call, gemini_chat_reply};
  return {openai_chat_call, openai_chat_reply};
}

// The provider's own explanation of an error answer ({ error: { message } } or
// { error: "…" }), short and without the credential.
std::string provider_message(const std::string& body, const std::string& credential) {
  const auto parsed = json::parse(body, nullptr, false);
  std::string message;
  if (const auto* error = reply_fields::member(parsed, "error")) {
    message =
        error->is_string() ? error->get<std::string>() : reply_fields::text_at(*error, "message");
  }
  message = truncate_utf8(collapse_spaces(message), 200);
  if (!credential.empty()) {
    constexpr std::string_view redacted = "[redacted]";
    for (auto at = message.find(credential); at != std::string::npos;
         at = message.find(credential, at + redacted.size())) {
      message.replace(at, credential.size(), redacted);
    }
  }
  return message;
}

}  // namespace

std::string system_prompt_of(const ChatRequest& request) {
  std::string system;
  for (const auto& message : request.messages) {
    if (message.role == "system") system += (system.empty() ? "" : "\n\n") + message.content;
  }
  return system;
}

Result<ChatReply> complete_chat(const ProviderAccess& access, const ChatRequest& request,
                                HttpFetcher& fetcher, std::chrono::milliseconds timeout) {
  const std::string label(provider_label(access.provider));
  const auto family = family_of(access.provider);
  const auto call = family.call(access, request);
  auto fetched = fetcher.post_json(call.url, call.headers, call.body, timeout);
  if (!fetched) {
    switch (fetched.error().kind) {
      case FetchFailure::timeout:
        return fail(Status::unavailable(label + " did not answer within " +
                                        std::to_string(timeout.count() / 1000) + " s"));
      case FetchFailure::unreachable:
        return fail(Status::unavailable(label + " could not be reached at " + access.base_url));
      case FetchFailure::error:
        return fail(Status::unavailable(label + " failed: " + fetched.error().message));
    }
  }
  if (fetched->status == 401 || fetched->status == 403) {
    return fail(Status::unavailable(label + " refused the credential (HTTP " +
                                    std::to_string(fetched->status) + ")"));
  }
  if (fetched->status < 200 || fetched->status > 299) {
    const auto detail = provider_message(fetched->body, access.credential);
    return fail(Status::unavailable(label + " answered HTTP " + std::to_string(fetched->status) +
                                    (detail.empty() ? "" : ": " + detail)));
  }
  const auto answer = json::parse(fetched->body, nullptr, false);
  if (answer.is_discarded()) return fail(Status::unavailable(label + " did not answer with JSON"));
  auto reply = family.reply(answer);
  if (!reply) {
    return fail(Status::unavailable(label + " gave no usable reply: " + reply.error().message()));
  }
  reply->provider = access.provider;
  if (reply->model.empty()) reply->model = access.model;
  return reply;
}

}  // namespace korvane::server
