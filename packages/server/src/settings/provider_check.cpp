#include "settings/provider_check.hpp"

#include <algorithm>

#include "core/json_text.hpp"
#include "settings/provider_catalog.hpp"
#include "settings/settings_patch.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
using Headers = std::vector<std::pair<std::string, std::string>>;

struct ProviderEndpoint {
  std::string url;
  Headers headers;
};

ProviderEndpoint cloud_endpoint(const std::string& provider, const std::string& key) {
  const std::string base(cloud_api_base(provider));
  if (provider == "gemini") return {base + "/models?pageSize=1000", {{"x-goog-api-key", key}}};
  if (provider == "claude") {
    return {base + "/models?limit=1000",
            {{"x-api-key", key}, {"anthropic-version", std::string(anthropic_version)}}};
  }
  return {base + "/models", {{"Authorization", "Bearer " + key}}};
}

ProviderCheckResult finish(ProviderCheckResult result, std::string code, std::string message) {
  result.code = std::move(code);
  result.message = std::move(message);
  result.valid = result.code == "healthy";
  return result;
}

}  // namespace

json ProviderCheckResult::answer() const {
  json out{{"valid", valid},
           {"provider", provider},
           {"diagnosticCode", code},
           {"message", message},
           {"availableModels", available_models}};
  if (selected_model) out["selectedModel"] = *selected_model;
  return out;
}

json ProviderCheckResult::diagnostic(const std::string& checked_at) const {
  json out{{"provider", provider},
           {"code", code},
           {"checkedAt", checked_at},
           {"message", message},
           {"availableModels", available_models}};
  if (!endpoint.empty()) out["endpoint"] = endpoint;
  if (selected_model) out["selectedModel"] = *selected_model;
  return out;
}

std::vector<std::string> parse_model_list(const json& answer) {
  std::vector<std::string> models;
  const auto add = [&](const json& list, const char* key) {
    if (!list.is_array()) return;
    for (const auto& item : list) {
      const json* value = item.is_object() && item.contains(key) ? &item[key] : nullptr;
      if (value == nullptr || !value->is_string()) continue;
      std::string id = value->get<std::string>();
      if (id.starts_with("models/")) id.erase(0, 7);
      if (!id.empty() && std::ranges::find(models, id) == models.end()) models.push_back(id);
    }
  };
  if (answer.is_object()) {
    if (answer.contains("data")) add(answer["data"], "id");
    if (answer.contains("models")) add(answer["models"], "name");
  }
  return models;
}

ProviderCheckResult check_provider(const ProviderCheckRequest& request, HttpFetcher& fetcher,
                                   std::chrono::milliseconds timeout) {
  ProviderCheckResult result;
  result.provider = request.provider;
  const std::string label(provider_label(request.provider));

  ProviderEndpoint endpoint;
  if (request.provider == "local") {
    auto normalized = normalize_local_endpoint(request.credential);
    if (!normalized) return finish(result, "error", normalized.error().message());
    const std::string base = normalized->value_or(std::string("http://localhost:11434/v1"));
    endpoint = {base + "/models", {}};
  } else {
    if (request.credential.empty()) {
      return finish(result, "unconfigured", label + " has no API key configured");
    }
    endpoint = cloud_endpoint(request.provider, request.credential);
  }
  result.endpoint = endpoint.url;
  if (request.model) result.selected_model = request.model;

  auto fetched = fetcher.get(endpoint.url, endpoint.headers, timeout);
  if (!fetched) {
    switch (fetched.error().kind) {
      case FetchFailure::timeout:
        return finish(result, "timeout",
                      label + " did not answer within " + std::to_string(timeout.count()) + " ms");
      case FetchFailure::unreachable:
        return finish(result, "unreachable", label + " could not be reached at " + endpoint.url);
      case FetchFailure::error:
        return finish(result, "error", label + " failed: " + fetched.error().message);
    }
  }
  if (fetched->status == 401 || fetched->status == 403) {
    return finish(result, "error",
                  label + " refused the credential (HTTP " + std::to_string(fetched->status) + ")");
  }
  if (fetched->status < 200 || fetched->status > 299) {
    return finish(
        result, "error",
        label + " answered HTTP " + std::to_string(fetched->status) + " for " + endpoint.url);
  }
  const auto parsed = parse_json_or_discarded(fetched->body);
  if (parsed.is_discarded() || !parsed.is_object() ||
      (!parsed.contains("data") && !parsed.contains("models"))) {
    return finish(result, "error", label + " did not answer with a model list");
  }
  result.available_models = parse_model_list(parsed);
  if (result.available_models.empty()) {
    return finish(result, "empty-model-list", label + " answered but lists no models");
  }
  if (request.model) {
    if (std::ranges::find(result.available_models, *request.model) ==
        result.available_models.end()) {
      return finish(result, "invalid-model", label + " does not offer the model " + *request.model);
    }
  } else {
    result.selected_model = result.available_models.front();
  }
  return finish(
      result, "healthy",
      label + " is reachable with " + std::to_string(result.available_models.size()) + " model(s)");
}

}  // namespace korvane::server
