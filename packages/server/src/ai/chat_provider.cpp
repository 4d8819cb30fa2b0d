#include "ai/chat_provider.hpp"

#include "ai/reply_fields.hpp"
#include "core/cancel_signal.hpp"
#include "core/json_text.hpp"
#include "core/text.hpp"
#include "settings/provider_catalog.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

struct ProviderFamily {
  ChatCall (*call)(const ProviderAccess&, const ChatRequest&, bool stream);
  Result<ChatReply> (*reply)(const json&);
  Result<std::string> (*stream_event)(const SseEvent&, StreamState&);
};

ProviderFamily family_of(std::string_view provider) {
  if (provider == "claude") {
    return {anthropic_chat_call, anthropic_chat_reply, anthropic_stream_event};
  }
  if (provider == "gemini") return {gemini_chat_call, gemini_chat_reply, gemini_stream_event};
  return {openai_chat_call, openai_chat_reply, openai_stream_event};
}

// A provider's message never repeats the credential it was sent, even when the provider echoes it.
std::string redacted(std::string message, const std::string& credential) {
  if (credential.empty()) return message;
  constexpr std::string_view mask = "[redacted]";
  for (auto at = message.find(credential); at != std::string::npos;
       at = message.find(credential, at + mask.size())) {
    message.replace(at, credential.size(), mask);
  }
  return message;
}

// The sentence for an answer with a status outside 2xx.
Status http_failure(const ProviderAccess& access, long status, const std::string& body) {
  const std::string label(provider_label(access.provider));
  if (status == 401 || status == 403) {
    return Status::unavailable(label + " refused the credential (HTTP " + std::to_string(status) +
                               ")");
  }
  const auto detail =
      redacted(error_message_of(parse_json_or_discarded(body)), access.credential);
  return Status::unavailable(label + " answered HTTP " + std::to_string(status) +
                             (detail.empty() ? "" : ": " + detail));
}

Status stream_failure(const ProviderAccess& access, const StreamError& error) {
  const std::string label(provider_label(access.provider));
  switch (error.kind) {
    case StreamFailure::unreachable:
      return Status::unavailable(label + " could not be reached at " + access.base_url);
    case StreamFailure::first_byte_timeout:
    case StreamFailure::idle_timeout:
    case StreamFailure::total_timeout:
      return Status::unavailable(label + " timed out: " + error.message);
    case StreamFailure::cancelled:
      return Status::conflict("the reply was stopped");
    case StreamFailure::too_large:
    case StreamFailure::error:
      break;
  }
  return Status::unavailable(label + " failed: " + error.message);
}

}  // namespace

std::string system_prompt_of(const ChatRequest& request) {
  std::string system;
  for (const auto& message : request.messages) {
    if (message.role == "system") system += (system.empty() ? "" : "\n\n") + message.content;
  }
  return system;
}

std::string error_message_of(const json& answer) {
  std::string message;
  if (const auto* error = reply_fields::member(answer, "error")) {
    message =
        error->is_string() ? error->get<std::string>() : reply_fields::text_at(*error, "message");
  }
  return truncate_utf8(collapse_spaces(message), 200);
}

Result<ChatReply> complete_chat(const ProviderAccess& access, const ChatRequest& request,
                                HttpFetcher& fetcher, std::chrono::milliseconds timeout) {
  const std::string label(provider_label(access.provider));
  const auto family = family_of(access.provider);
  const auto call = family.call(access, request, false);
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
  if (fetched->status < 200 || fetched->status > 299) {
    return fail(http_failure(access, fetched->status, fetched->body));
  }
  const auto answer = parse_json_or_discarded(fetched->body);
  if (answer.is_discarded()) return fail(Status::unavailable(label + " did not answer with JSON"));
  auto reply = family.reply(answer);
  if (!reply) {
    return fail(Status::unavailable(label + " gave no usable reply: " + reply.error().message()));
  }
  reply->provider = access.provider;
  if (reply->model.empty()) reply->model = access.model;
  return reply;
}

Result<ChatReply> stream_chat(const ProviderAccess& access, const ChatRequest& request,
                              const StreamLimits& limits, CancelSignal& cancel,
                              const TextSink& on_text) {
  const std::string label(provider_label(access.provider));
  const auto family = family_of(access.provider);
  const auto call = family.call(access, request, true);
  StreamState state;
  SseParser parser;
  std::optional<Status> broken;
  const auto on_event = [&](const SseEvent& event) {
    auto text = family.stream_event(event, state);
    if (!text) {
      broken = text.error();
      return false;
    }
    if (!text->empty()) {
      state.reply.text += *text;
      on_text(*text);
    }
    return true;
  };
  auto outcome = stream_post_json(call.url, call.headers, call.body, limits, cancel,
                                  [&](std::string_view piece) {
                                    const auto fed = parser.feed(piece, on_event);
                                    if (fed == SseParser::Feed::line_too_long) {
                                      broken = Status::invalid("a stream line is too long");
                                    }
                                    return fed == SseParser::Feed::more;
                                  });
  if (!outcome) {
    if (outcome.error().kind == StreamFailure::error && !state.reply.text.empty()) {
      return fail(Status::unavailable(label + " stopped in the middle of the reply (" +
                                      outcome.error().message + ")"));
    }
    return fail(stream_failure(access, outcome.error()));
  }
  if (outcome->status < 200 || outcome->status > 299) {
    return fail(http_failure(access, outcome->status, outcome->error_body));
  }
  if (broken) {
    if (broken->code() == Status::Code::unavailable) {
      const auto detail = redacted(broken->message(), access.credential);
      return fail(Status::unavailable(label + " reported an error" +
                                      (detail.empty() ? "" : ": " + detail)));
    }
    return fail(Status::unavailable(label + " sent a malformed stream: " + broken->message()));
  }
  if (!state.finished) {
    return fail(Status::unavailable(label + " stopped in the middle of the reply"));
  }
  if (state.reply.text.empty()) return fail(Status::unavailable(label + " sent an empty reply"));
  state.reply.provider = access.provider;
  if (state.reply.model.empty()) state.reply.model = access.model;
  return std::move(state.reply);
}

}  // namespace korvane::server
