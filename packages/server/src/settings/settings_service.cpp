#include "settings/settings_service.hpp"

#include <algorithm>

#include "ai/json_probe.hpp"
#include "core/clock.hpp"
#include "core/json_fields.hpp"
#include "core/json_text.hpp"
#include "core/text.hpp"
#include "settings/provider_catalog.hpp"
#include "settings/provider_check.hpp"
#include "settings/stored_settings.hpp"
#include "storage/database.hpp"
#include "storage/secret_store.hpp"
#include "storage/singleton_document.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

json record_answer(const StoredDocument& stored, const std::vector<std::string>& secret_names) {
  const json data = readable_settings(stored.data);
  json record{{"id", "default"},
              {"preferredProvider", "local"},
              {"theme", "corporate"},
              {"language", "en-US"},
              {"providerDiagnostics", json::object()},
              {"notifications",
               {{"achievements", true},
                {"dailyChallenges", true},
                {"levelUp", true},
                {"jobAlerts", true}}}};
  for (const auto& [key, value] : data.items()) {
    if (key == "notifications" && value.is_object()) {
      record[key].update(value);
    } else {
      record[key] = value;
    }
  }
  const std::string preferred = record["preferredProvider"].get<std::string>();
  json routing = json::object();
  const json stored_routing = data.value("aiRouting", json::object());
  for (auto purpose : ai_purposes) {
    const std::string key(purpose);
    routing[key] =
        stored_routing.contains(key) ? stored_routing[key] : json{{"provider", preferred}};
  }
  record["aiRouting"] = std::move(routing);
  for (const auto& secret : secret_fields) {
    record[std::string(secret.flag)] =
        std::ranges::find(secret_names, secret.field) != secret_names.end();
  }
  record["hasLocalKey"] = data.contains("localModelEndpoint");
  if (stored.created_at) record["createdAt"] = *stored.created_at;
  if (stored.updated_at) record["updatedAt"] = *stored.updated_at;
  return record;
}

Result<json> read_record(Connection& connection) {
  auto stored = load_document(connection, DocumentTable::settings);
  if (!stored) return fail(stored.error());
  auto names = stored_secret_names(connection);
  if (!names) return fail(names.error());
  return record_answer(*stored, *names);
}

}  // namespace

SettingsService::SettingsService(Database& database, SecretBox secrets, HttpFetcher& fetcher,
                                 std::chrono::milliseconds provider_timeout)
    : database_(database),
      secrets_(std::move(secrets)),
      fetcher_(fetcher),
      provider_timeout_(provider_timeout),
      record_(database, {"settings", "secrets"},
              [](Connection& connection) -> Result<std::shared_ptr<const SettingsRecord>> {
                auto record = read_record(connection);
                if (!record) return fail(record.error());
                auto text = compact_json(*record);
                return std::make_shared<const SettingsRecord>(
                    SettingsRecord{std::move(*record), std::move(text)});
              }) {}

Result<std::shared_ptr<const SettingsRecord>> SettingsService::record() {
  return record_.current();
}

Result<json> SettingsService::stored_members() {
  return database_.read([](Connection& connection) -> Result<json> {
    auto stored = load_document(connection, DocumentTable::settings);
    if (!stored) return fail(stored.error());
    return readable_settings(stored->data);
  });
}

Result<json> SettingsService::apply(const SettingsPatch& patch) {
  return database_.write([&](Connection& connection) -> Result<json> {
    if (!patch.record.empty()) {
      auto stored = load_document(connection, DocumentTable::settings);
      if (!stored) return fail(stored.error());
      json data = stored->data;
      for (const auto& [key, value] : patch.record.items()) {
        if (value.is_null()) {
          data.erase(key);
        } else if (key == "notifications" && data.contains(key) && data[key].is_object()) {
          data[key].update(value);
        } else {
          data[key] = value;
        }
      }
      if (auto saved = save_document(connection, DocumentTable::settings, data); !saved) {
        return fail(saved.error());
      }
    }
    for (const auto& [field, value] : patch.secrets) {
      auto done = value.empty() ? delete_secret(connection, field)
                                : store_secret(connection, field, secrets_.seal(value, field));
      if (!done) return fail(done.error());
    }
    return read_record(connection);
  });
}

Result<json> SettingsService::update(const json& body) {
  auto patch = validate_settings_update(body);
  if (!patch) return fail(patch.error());
  return apply(*patch);
}

Result<json> SettingsService::update_api_keys(const json& body) {
  auto patch = validate_api_keys_update(body);
  if (!patch) return fail(patch.error());
  return apply(*patch);
}

Result<json> SettingsService::update_job_taxonomy(const json& body) {
  auto taxonomy = validate_job_taxonomy(body);
  if (!taxonomy) return fail(taxonomy.error());
  SettingsPatch patch;
  patch.record["jobTaxonomy"] = std::move(*taxonomy);
  return apply(patch);
}

Result<std::optional<std::string>> SettingsService::credential(std::string_view field) {
  auto sealed =
      database_.read([&](Connection& connection) { return load_secret(connection, field); });
  if (!sealed) return fail(sealed.error());
  if (!*sealed) return std::nullopt;
  auto opened = secrets_.open(**sealed, field);
  if (!opened) return fail(opened.error());
  return *opened;
}

Result<json> SettingsService::test_provider(const json& body) {
  JsonFields fields(body);
  static constexpr std::array<std::string_view, 3> keys{"provider", "key", "model"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  auto provider = fields.one_of("provider", provider_ids);
  if (!provider) return fail(provider.error());
  if (!*provider) return fail(Status::invalid("provider is required"));
  auto key = fields.text("key", 4096);
  if (!key) return fail(key.error());
  auto model = fields.text("model", 200);
  if (!model) return fail(model.error());

  ProviderCheckRequest request{**provider, trim(key->value_or("")), std::nullopt};
  if (*model && !trim(**model).empty()) request.model = trim(**model);
  if (request.provider == "local" && request.credential.empty()) {
    auto stored = stored_members();
    if (!stored) return fail(stored.error());
    request.credential = stored->value("localModelEndpoint", std::string());
  } else if (request.credential.empty()) {
    if (auto secret = secret_of_provider(request.provider)) {
      auto stored = credential(secret->field);
      if (!stored) return fail(stored.error());
      request.credential = stored->value_or("");
    }
  }

  const auto result = check_provider(request, fetcher_, provider_timeout_);
  const auto probe = probe_model(request, result);
  auto recorded = database_.write([&](Connection& connection) -> Outcome {
    auto stored = load_document(connection, DocumentTable::settings);
    if (!stored) return fail(stored.error());
    json data = stored->data;
    if (!data.contains("providerDiagnostics") || !data["providerDiagnostics"].is_object()) {
      data["providerDiagnostics"] = json::object();
    }
    auto diagnostic = result.diagnostic(now_iso8601());
    if (probe) diagnostic["jsonProbe"] = probe->to_json();
    data["providerDiagnostics"][result.provider] = std::move(diagnostic);
    auto saved = save_document(connection, DocumentTable::settings, data);
    if (!saved) return fail(saved.error());
    return {};
  });
  if (!recorded) return fail(recorded.error());
  auto answer = result.answer();
  if (probe) answer["jsonProbe"] = probe->to_json();
  return answer;
}

std::optional<JsonProbeResult> SettingsService::probe_model(const ProviderCheckRequest& request,
                                                            const ProviderCheckResult& result) {
  if (!result.valid) return std::nullopt;
  // A cloud list holds models that do not chat (embeddings, speech): only a named model or the
  // provider's usual chat model is tried.
  std::string model = request.model.value_or("");
  if (model.empty() && request.provider == "local") model = result.selected_model.value_or("");
  if (model.empty() && std::ranges::find(result.available_models, default_model(request.provider)) !=
                           result.available_models.end()) {
    model = default_model(request.provider);
  }
  if (model.empty()) return std::nullopt;
  ProviderAccess access{request.provider, {}, request.credential, model};
  if (request.provider == "local") {
    auto endpoint = normalize_local_endpoint(request.credential);
    access.base_url = endpoint && *endpoint ? **endpoint : std::string(default_local_endpoint);
    access.credential.clear();
  } else {
    access.base_url = cloud_api_base(request.provider);
  }
  return probe_json_replies(access, fetcher_);
}

Result<bool> ai_provider_configured(Connection& connection) {
  auto stored = load_document(connection, DocumentTable::settings);
  if (!stored) return fail(stored.error());
  if (stored->data.contains("localModelEndpoint")) return true;
  auto names = stored_secret_names(connection);
  if (!names) return fail(names.error());
  return std::ranges::any_of(secret_fields, [&](const SecretField& secret) {
    return !secret.provider.empty() && std::ranges::find(*names, secret.field) != names->end();
  });
}

}  // namespace korvane::server
