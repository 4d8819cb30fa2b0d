/*
 * Sends an AI request to the provider that the settings assign to its purpose and keeps a record
 * of the call. complete() and stream() share one course: route() settles provider, model, address
 * and key, the provider is called, and record_usage() writes a row with the outcome. If routing
 * fails nothing is sent and no row is written. The settings are consulted on each call.
 */
#include "ai/ai_service.hpp"

#include <nlohmann/json.hpp>

#include "ai/chat_provider.hpp"
#include "core/clock.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "settings/provider_catalog.hpp"
#include "settings/settings_service.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Text is trimmed, so a setting of blanks counts as unset and the fallbacks in route() apply to
// it.
std::string text_in(const json& object, std::string_view key) {
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? trim(found->get<std::string>())
                                                     : std::string();
}

}  // namespace

Result<ProviderAccess> AiService::route(std::string_view purpose) {
  auto kept = settings_.record();
  if (!kept) return fail(kept.error());
  const json& record = (*kept)->value;
  const json& routing = record["aiRouting"];
  // A purpose without an entry gets an empty object, which sends both provider and model to the
  // fallbacks below.
  const json entry =
      routing.is_object() ? routing.value(std::string(purpose), json::object()) : json::object();
  ProviderAccess access;
  access.provider = text_in(entry, "provider");
  // The check refuses empty and unknown names alike, so a routing entry with a provider this
  // program does not know falls back just as a missing one does.
  if (!is_provider(access.provider)) access.provider = text_in(record, "preferredProvider");
  if (!is_provider(access.provider)) access.provider = "local";

  access.model = text_in(entry, "model");
  if (access.model.empty() && access.provider == "local") {
    access.model = text_in(record, "localModelName");
  }
  // The preferred model belongs to the preferred provider. If a purpose is routed elsewhere
  // without a model, this step is skipped, so that one provider is not asked for another's model.
  if (access.model.empty() && access.provider == text_in(record, "preferredProvider")) {
    access.model = text_in(record, "preferredModel");
  }
  if (access.model.empty()) {
    const auto& diagnostics = record["providerDiagnostics"];
    if (diagnostics.is_object() && diagnostics.contains(access.provider)) {
      access.model = text_in(diagnostics[access.provider], "selectedModel");
    }
  }
  if (access.model.empty()) access.model = default_model(access.provider);

  if (access.provider == "local") {
    access.base_url = text_in(record, "localModelEndpoint");
    if (access.base_url.empty()) access.base_url = default_local_endpoint;
    // The local provider leaves here without a credential, so a missing key cannot fail it.
    return access;
  }
  access.base_url = cloud_api_base(access.provider);
  const auto secret = secret_of_provider(access.provider);
  auto key = settings_.credential(secret->field);
  if (!key) return fail(key.error());
  // No stored key and a stored but empty one are treated alike: the call stops here with advice
  // instead of reaching the provider.
  if (!*key || key->value().empty()) {
    return fail(Status::unavailable(
        std::string(provider_label(access.provider)) + " is set for " + std::string(purpose) +
        " but has no API key stored; add one under Settings → AI providers"));
  }
  access.credential = **key;
  return access;
}

Result<ChatReply> AiService::complete(std::string_view purpose, const ChatRequest& request) {
  auto access = route(purpose);
  if (!access) return fail(access.error());
  // A steady clock keeps the latency right when the system time is changed during the call.
  const auto started = std::chrono::steady_clock::now();
  auto reply = complete_chat(*access, request, fetcher_, timeouts_.reply);
  // Recorded before the outcome is looked at, so failed calls get a row too.
  record_usage(purpose, *access, reply, started);
  return reply;
}

Result<ChatReply> AiService::stream(std::string_view purpose, const ChatRequest& request,
                                    CancelSignal& cancel, const TextSink& on_text) {
  auto access = route(purpose);
  if (!access) return fail(access.error());
  const auto started = std::chrono::steady_clock::now();
  const auto& limits =
      access->provider == "local" ? timeouts_.local_stream : timeouts_.cloud_stream;
  auto reply = stream_chat(*access, request, limits, cancel, on_text);
  // A cancelled stream comes back as a failed reply and is recorded like any other failure.
  record_usage(purpose, *access, reply, started);
  return reply;
}

void AiService::record_usage(std::string_view purpose, const ProviderAccess& access,
                             const Result<ChatReply>& reply,
                             std::chrono::steady_clock::time_point started) {
  // Taken before the database is touched, so waiting for the write does not count as provider
  // time.
  const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();
  auto recorded = database_.write([&](Connection& connection) -> Outcome {
    auto statement = connection.prepare(
        "INSERT INTO ai_usage (provider, model, purpose, prompt_tokens, completion_tokens, "
        "latency_ms, success, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!statement) return fail(statement.error());
    // A successful reply supplies the model name and token counts; a failed one is stored under
    // the model that was asked for, with 0 tokens and success false.
    return statement
        ->bind_all(access.provider, reply ? reply->model : access.model, purpose,
                   reply ? reply->prompt_tokens : 0, reply ? reply->completion_tokens : 0,
                   static_cast<std::int64_t>(latency), reply.has_value(), now_iso8601())
        .run();
  });
  // Usage is bookkeeping: a failure to write it must not cost the user the reply.
  if (!recorded) log_info("could not record AI usage: {}", recorded.error().message());
}

}  // namespace korvane::server
