#include "ai/json_probe.hpp"

#include "ai/chat_provider.hpp"
#include "ai/json_reply.hpp"
#include "core/json_text.hpp"
#include "core/text.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

bool is_expected(const json& object) {
  return object.is_object() && object.value("status", json()) == "ok" &&
         object.value("sum", json()) == 42;
}

}  // namespace

json JsonProbeResult::to_json() const {
  return {{"outcome", outcome}, {"passed", passed()}, {"model", model}, {"message", message}};
}

JsonProbeResult probe_json_replies(const ProviderAccess& access, HttpFetcher& fetcher) {
  const ChatRequest request{
      {{"system",
        "Reply with one JSON object and nothing else: no code fence, no explanation."},
       {"user", R"(Reply with {"status":"ok","sum":N} where N is 17 plus 25.)"}},
      0.0,
      64};
  JsonProbeResult result{.outcome = "no-reply", .model = access.model};
  const auto timeout = access.provider == "local" ? local_probe_timeout : cloud_probe_timeout;
  auto reply = complete_chat(access, request, fetcher, timeout);
  if (!reply) {
    result.message = reply.error().message();
    return result;
  }
  const auto text = trim(reply->text);
  const auto whole = parse_json_or_discarded(text);
  if (is_expected(whole)) {
    result.outcome = "passed";
    result.message = access.model + " answered with JSON only";
  } else if (const auto found = json_object_in_reply(text); found && is_expected(*found)) {
    result.outcome = "wrapped";
    result.message = access.model +
                     " put other text around the JSON; structured features can still read it, "
                     "but a model that keeps to JSON is more dependable";
  } else {
    result.outcome = "failed";
    result.message = access.model +
                     " did not answer with the JSON asked for; scores, interview questions and "
                     "extraction will fail with it";
  }
  return result;
}

}  // namespace korvane::server
