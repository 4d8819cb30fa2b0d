#pragma once

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "ai/json_probe.hpp"
#include "core/crypto.hpp"
#include "core/http_client.hpp"
#include "core/status.hpp"
#include "settings/provider_check.hpp"
#include "settings/settings_patch.hpp"
#include "storage/kept_per_generation.hpp"

namespace korvane::server {

// Whether an AI provider is set up: a local model endpoint or a cloud provider's key stored.
Result<bool> ai_provider_configured(Connection& connection);

// The settings record as answers show it, and its JSON text.
struct SettingsRecord {
  nlohmann::json value;
  std::string text;
};

// The workspace settings record: plain members in one stored JSON object, credentials sealed
// in the secret store. Answers never carry a credential, only has… flags.
class SettingsService {
 public:
  SettingsService(Database& database, SecretBox secrets, HttpFetcher& fetcher,
                  std::chrono::milliseconds provider_timeout);

  // The record as the client reads it, defaults filled in. It is read often (every request of
  // the client's shell, every AI call), so it is kept until the settings or the stored
  // credentials change.
  Result<std::shared_ptr<const SettingsRecord>> record();
  // The kept record when it is still current; null when it must be read again (record()).
  Result<std::shared_ptr<const SettingsRecord>> kept_record() { return record_.if_current(); }
  // Applies a checked patch in one transaction and returns the new record.
  Result<nlohmann::json> apply(const SettingsPatch& patch);
  Result<nlohmann::json> update(const nlohmann::json& body);
  Result<nlohmann::json> update_api_keys(const nlohmann::json& body);
  Result<nlohmann::json> update_job_taxonomy(const nlohmann::json& body);

  // POST /api/settings/test-api-key: { provider, key, model }. A blank cloud key falls back
  // to the stored one. A provider that answers is also asked one question that must be
  // answered with JSON only (jsonProbe). The outcome is also kept under providerDiagnostics.
  Result<nlohmann::json> test_provider(const nlohmann::json& body);

  // A stored credential in clear, for talking to its provider; nothing when none is stored.
  Result<std::optional<std::string>> credential(std::string_view field);

  // The stored plain members only (no defaults, no flags), e.g. for run time-outs.
  Result<nlohmann::json> stored_members();

 private:
  // The JSON-only probe of a provider that answered the check, with the model it would use;
  // nothing when no chat model is known.
  std::optional<JsonProbeResult> probe_model(const ProviderCheckRequest& request,
                                             const ProviderCheckResult& result);

  Database& database_;
  SecretBox secrets_;
  HttpFetcher& fetcher_;
  std::chrono::milliseconds provider_timeout_;
  KeptPerGeneration<SettingsRecord> record_;
};

}  // namespace korvane::server
