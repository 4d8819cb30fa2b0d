#include "ai/model_catalog.hpp"

#include <future>
#include <vector>

#include "core/clock.hpp"
#include "core/text.hpp"
#include "settings/provider_catalog.hpp"
#include "settings/provider_check.hpp"
#include "settings/settings_service.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

std::string_view health_of(std::string_view code) {
  if (code == "healthy") return "healthy";
  if (code == "unconfigured") return "unconfigured";
  if (code == "empty-model-list" || code == "invalid-model") return "degraded";
  return "down";
}

json provider_entry(const ProviderCheckResult& result) {
  const auto health = health_of(result.code);
  const auto hints = model_hints(result.provider);
  json entry{{"id", result.provider},
             {"available", health == "healthy" || health == "degraded"},
             {"health", health},
             {"models", result.available_models},
             {"hints", json(std::vector<std::string>(hints.begin(), hints.end()))},
             {"message", result.message}};
  if (result.selected_model) entry["selectedModel"] = *result.selected_model;
  return entry;
}

}  // namespace

Result<json> list_provider_models(SettingsService& settings, HttpFetcher& fetcher,
                                  std::chrono::milliseconds timeout) {
  auto stored = settings.stored_members();
  if (!stored) return fail(stored.error());
  std::vector<ProviderCheckRequest> requests;
  for (const auto provider : provider_ids) {
    ProviderCheckRequest request{std::string(provider), {}, std::nullopt};
    if (provider == "local") {
      request.credential = stored->value("localModelEndpoint", std::string());
      if (const auto model = trim(stored->value("localModelName", std::string())); !model.empty()) {
        request.model = model;
      }
    } else {
      auto key = settings.credential(secret_of_provider(provider)->field);
      if (!key) return fail(key.error());
      request.credential = key->value_or("");
    }
    requests.push_back(std::move(request));
  }
  std::vector<std::future<ProviderCheckResult>> checks;
  for (const auto& request : requests) {
    checks.push_back(std::async(std::launch::async, [&request, &fetcher, timeout] {
      return check_provider(request, fetcher, timeout);
    }));
  }
  json providers = json::array();
  for (auto& check : checks) providers.push_back(provider_entry(check.get()));
  return json{{"providers", std::move(providers)}, {"checkedAt", now_iso8601()}};
}

}  // namespace korvane::server
