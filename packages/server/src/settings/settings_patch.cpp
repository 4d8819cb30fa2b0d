#include "settings/settings_patch.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/http_url.hpp"
#include "core/json_fields.hpp"
#include "core/text.hpp"
#include "jobs/job_provider_settings.hpp"
#include "settings/brand_settings.hpp"
#include "settings/provider_catalog.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 10> ignored_members{"id",
                                                           "createdAt",
                                                           "updatedAt",
                                                           "providerDiagnostics",
                                                           "hasGeminiKey",
                                                           "hasOpenaiKey",
                                                           "hasClaudeKey",
                                                           "hasHuggingfaceToken",
                                                           "hasEmailTransportPassword",
                                                           "hasLocalKey"};

constexpr std::array<std::string_view, 2> themes{"corporate", "business"};
constexpr std::array<std::string_view, 4> languages{"en-US", "es-ES", "fr-FR", "ja-JP"};
constexpr std::array<std::string_view, 4> notification_keys{"achievements", "dailyChallenges",
                                                            "levelUp", "jobAlerts"};
constexpr std::array<std::string_view, 3> browsers{"chrome", "chromium", "edge"};
constexpr std::array<std::string_view, 3> smtp_security{"tls", "starttls", "plain"};
constexpr std::array<std::string_view, 2> smtp_auth{"plain", "login"};
constexpr std::array<std::string_view, 7> keyword_categories{
    "remote-location", "hybrid-location", "requirement", "technology", "genre", "platform", "role"};
constexpr std::array<std::string_view, 7> studio_types{"AAA",      "Indie",   "Mobile", "VR/AR",
                                                       "Platform", "Esports", "Unknown"};

constexpr std::size_t max_record_bytes = 256 * 1024;

template <typename T>
Outcome put(json& out, std::string_view key, Result<std::optional<T>> value) {
  if (!value) return fail(value.error());
  if (*value) out[std::string(key)] = **value;
  return {};
}

Result<json> checked_object(const json& body, std::string_view key) {
  auto value = JsonFields(body).object(key);
  if (!value) return fail(value.error());
  if (*value == nullptr) return json();
  if ((*value)->dump().size() > max_record_bytes) {
    return fail(Status::invalid(std::string(key) + " is too large"));
  }
  return **value;
}

Result<json> routing(const json& value) {
  json out = json::object();
  for (const auto& [purpose, entry] : value.items()) {
    const auto path = "aiRouting." + purpose;
    if (std::ranges::find(ai_purposes, purpose) == ai_purposes.end()) {
      return fail(Status::invalid(path + " is not a known AI purpose"));
    }
    if (!entry.is_object()) return fail(Status::invalid(path + " must be an object"));
    JsonFields fields(entry, path);
    static constexpr std::array<std::string_view, 2> keys{"provider", "model"};
    if (auto known = fields.only(keys); !known) return fail(known.error());
    auto provider = fields.one_of("provider", provider_ids);
    if (!provider) return fail(provider.error());
    if (!*provider) return fail(Status::invalid(path + ".provider is required"));
    json routed{{"provider", **provider}};
    auto model = fields.text("model", 200);
    if (!model) return fail(model.error());
    if (*model && !trim(**model).empty()) routed["model"] = trim(**model);
    out[purpose] = std::move(routed);
  }
  return out;
}

Result<json> automation_settings(const json& value) {
  JsonFields fields(value, "automationSettings");
  static constexpr std::array<std::string_view, 9> keys{
      "headless",       "defaultTimeout",       "screenshotRetention", "maxConcurrentRuns",
      "defaultBrowser", "enableSmartSelectors", "autoSaveScreenshots", "speech",
      "jobProviders"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  json out = json::object();
  for (auto key : {"headless", "enableSmartSelectors", "autoSaveScreenshots"}) {
    if (auto done = put(out, key, fields.boolean(key)); !done) return fail(done.error());
  }
  if (auto done = put(out, "defaultTimeout", fields.integer("defaultTimeout", 1, 120)); !done) {
    return fail(done.error());
  }
  if (auto done = put(out, "screenshotRetention", fields.integer("screenshotRetention", 1, 30));
      !done) {
    return fail(done.error());
  }
  if (auto done = put(out, "maxConcurrentRuns", fields.integer("maxConcurrentRuns", 1, 5)); !done) {
    return fail(done.error());
  }
  if (auto done = put(out, "defaultBrowser", fields.one_of("defaultBrowser", browsers)); !done) {
    return fail(done.error());
  }
  auto speech = fields.object("speech");
  if (!speech) return fail(speech.error());
  if (*speech) out["speech"] = **speech;
  auto providers = fields.object("jobProviders");
  if (!providers) return fail(providers.error());
  if (*providers) {
    auto checked = validate_job_providers(**providers, fields.path("jobProviders"));
    if (!checked) return fail(checked.error());
    out["jobProviders"] = std::move(*checked);
  }
  return out;
}

Result<json> email_transport(const json& value) {
  JsonFields fields(value, "emailTransportSettings");
  static constexpr std::array<std::string_view, 8> keys{
      "host",      "port",     "security",   "username",
      "fromEmail", "fromName", "authMethod", "connectionTimeoutSeconds"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  json out = json::object();
  for (auto key : {"host", "username", "fromEmail", "fromName"}) {
    auto text = fields.text(key, 320);
    if (!text) return fail(text.error());
    if (*text) out[key] = trim(**text);
  }
  if (out.contains("fromEmail") && !out["fromEmail"].get<std::string>().empty() &&
      !is_email_address(out["fromEmail"].get<std::string>())) {
    return fail(Status::invalid("emailTransportSettings.fromEmail must be a valid e-mail address"));
  }
  if (auto done = put(out, "port", fields.integer("port", 1, 65535)); !done) {
    return fail(done.error());
  }
  if (auto done =
          put(out, "connectionTimeoutSeconds", fields.integer("connectionTimeoutSeconds", 1, 120));
      !done) {
    return fail(done.error());
  }
  if (auto done = put(out, "security", fields.one_of("security", smtp_security)); !done) {
    return fail(done.error());
  }
  if (auto done = put(out, "authMethod", fields.one_of("authMethod", smtp_auth)); !done) {
    return fail(done.error());
  }
  return out;
}

Result<json> taxonomy_item(const json& item, const std::string& path, bool keyword) {
  if (!item.is_object()) return fail(Status::invalid(path + " must be an object"));
  JsonFields fields(item, path);
  static constexpr std::array<std::string_view, 6> keyword_keys{"id",       "category",  "label",
                                                                "synonyms", "sortOrder", "enabled"};
  static constexpr std::array<std::string_view, 5> rule_keys{"id", "studioType", "keyword",
                                                             "sortOrder", "enabled"};
  if (auto known = keyword ? fields.only(keyword_keys) : fields.only(rule_keys); !known) {
    return fail(known.error());
  }
  json out = json::object();
  const auto required_text = [&](std::string_view key) -> Outcome {
    auto text = fields.text(key, 200);
    if (!text) return fail(text.error());
    if (!*text || trim(**text).empty()) {
      return fail(Status::invalid(fields.path(key) + " is required"));
    }
    out[std::string(key)] = trim(**text);
    return {};
  };
  if (auto done = required_text("id"); !done) return fail(done.error());
  if (keyword) {
    if (auto done = required_text("label"); !done) return fail(done.error());
    auto category = fields.one_of("category", keyword_categories);
    if (!category) return fail(category.error());
    if (!*category) return fail(Status::invalid(path + ".category is required"));
    out["category"] = **category;
    auto synonyms = fields.text_list("synonyms", 100, 200);
    if (!synonyms) return fail(synonyms.error());
    out["synonyms"] = json::array();
    for (const auto& synonym : synonyms->value_or(std::vector<std::string>{})) {
      if (trim(synonym).empty()) return fail(Status::invalid(path + ".synonyms has a blank entry"));
      out["synonyms"].push_back(trim(synonym));
    }
  } else {
    if (auto done = required_text("keyword"); !done) return fail(done.error());
    auto type = fields.one_of("studioType", studio_types);
    if (!type) return fail(type.error());
    if (!*type) return fail(Status::invalid(path + ".studioType is required"));
    out["studioType"] = **type;
  }
  auto order = fields.integer("sortOrder", 0, 1000000);
  if (!order) return fail(order.error());
  if (!*order) return fail(Status::invalid(path + ".sortOrder is required"));
  out["sortOrder"] = **order;
  auto enabled = fields.boolean("enabled");
  if (!enabled) return fail(enabled.error());
  out["enabled"] = enabled->value_or(true);
  return out;
}

Result<json> taxonomy_list(const JsonFields& fields, std::string_view key, bool keyword) {
  auto list = fields.list(key, 5000);
  if (!list) return fail(list.error());
  if (*list == nullptr) return fail(Status::invalid(fields.path(key) + " is required"));
  json out = json::array();
  for (std::size_t i = 0; i < (*list)->size(); ++i) {
    auto item = taxonomy_item((**list)[i], fields.path(key) + "." + std::to_string(i), keyword);
    if (!item) return fail(item.error());
    out.push_back(std::move(*item));
  }
  return out;
}

// The members both update routes accept: the local model and the sealed credentials.
Result<bool> take_credential_member(const std::string& key, const json& value,
                                    SettingsPatch& patch) {
  if (key == "localModelEndpoint") {
    if (!value.is_null() && !value.is_string()) {
      return fail(Status::invalid("localModelEndpoint must be text"));
    }
    auto endpoint = normalize_local_endpoint(value.is_string() ? value.get<std::string>() : "");
    if (!endpoint) return fail(endpoint.error());
    patch.record[key] = endpoint->has_value() ? json(**endpoint) : json();
    return true;
  }
  if (key == "localModelName") {
    auto name = JsonFields(json{{key, value}}).text(key, 200);
    if (!name) return fail(name.error());
    patch.record[key] = *name && !trim(**name).empty() ? json(trim(**name)) : json();
    return true;
  }
  for (const auto& secret : secret_fields) {
    if (secret.field != key) continue;
    auto text = JsonFields(json{{key, value}}).text(key, 4096);
    if (!text) return fail(text.error());
    patch.secrets[key] = trim(text->value_or(""));
    return true;
  }
  return false;
}

}  // namespace

Result<std::optional<std::string>> normalize_local_endpoint(std::string_view text) {
  std::string endpoint = trim(text);
  while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
  if (endpoint.empty()) return std::nullopt;
  if (endpoint == "http://localhost:11434" || endpoint == "http://127.0.0.1:11434") {
    return std::string(default_local_endpoint);
  }
  const auto refused = fail(Status::invalid(
      "localModelEndpoint must be an http or https URL on this computer (localhost, 127.0.0.1 "
      "or ::1)"));
  const auto url = parse_http_url(endpoint);
  if (!url || url->has_userinfo || !is_loopback_host(url->host)) return refused;
  return endpoint;
}

Result<SettingsPatch> validate_settings_update(const json& body) {
  SettingsPatch patch;
  JsonFields fields(body);
  for (const auto& [key, value] : body.items()) {
    if (std::ranges::find(ignored_members, key) != ignored_members.end()) continue;
    auto credential = take_credential_member(key, value, patch);
    if (!credential) return fail(credential.error());
    if (*credential) continue;
    if (key == "preferredProvider") {
      auto provider = fields.one_of(key, provider_ids);
      if (!provider) return fail(provider.error());
      patch.record[key] = provider->has_value() ? json(**provider) : json();
    } else if (key == "preferredModel") {
      auto model = fields.text(key, 200);
      if (!model) return fail(model.error());
      patch.record[key] = *model && !trim(**model).empty() ? json(trim(**model)) : json();
    } else if (key == "theme") {
      auto theme = fields.one_of(key, themes);
      if (!theme) return fail(theme.error());
      patch.record[key] = theme->has_value() ? json(**theme) : json();
    } else if (key == "language") {
      auto language = fields.one_of(key, languages);
      if (!language) return fail(language.error());
      patch.record[key] = language->has_value() ? json(**language) : json();
    } else if (key == "notifications") {
      auto object = checked_object(body, key);
      if (!object) return fail(object.error());
      if (object->is_null()) {
        patch.record[key] = nullptr;
        continue;
      }
      JsonFields flags(*object, key);
      if (auto known = flags.only(notification_keys); !known) return fail(known.error());
      json out = json::object();
      for (auto flag : notification_keys) {
        if (auto done = put(out, flag, flags.boolean(flag)); !done) return fail(done.error());
      }
      patch.record[key] = std::move(out);
    } else if (key == "aiRouting") {
      auto object = checked_object(body, key);
      if (!object) return fail(object.error());
      if (object->is_null()) {
        patch.record[key] = nullptr;
        continue;
      }
      auto routed = routing(*object);
      if (!routed) return fail(routed.error());
      patch.record[key] = std::move(*routed);
    } else if (key == "automationSettings" || key == "emailTransportSettings" ||
               key == "jobTaxonomy" || key == "brandSettings") {
      auto object = checked_object(body, key);
      if (!object) return fail(object.error());
      if (object->is_null()) {
        patch.record[key] = nullptr;
        continue;
      }
      auto checked = key == "automationSettings"       ? automation_settings(*object)
                     : key == "emailTransportSettings" ? email_transport(*object)
                     : key == "brandSettings"          ? validate_brand_settings(*object)
                                                       : validate_job_taxonomy(*object, key);
      if (!checked) return fail(checked.error());
      patch.record[key] = std::move(*checked);
    } else {
      return fail(Status::invalid(key + " is not a known settings field"));
    }
  }
  return patch;
}

Result<SettingsPatch> validate_api_keys_update(const json& body) {
  SettingsPatch patch;
  for (const auto& [key, value] : body.items()) {
    auto credential = take_credential_member(key, value, patch);
    if (!credential) return fail(credential.error());
    if (!*credential) return fail(Status::invalid(key + " is not a known credential field"));
  }
  return patch;
}

Result<json> validate_job_taxonomy(const json& body, const std::string& path) {
  JsonFields fields(body, path);
  static constexpr std::array<std::string_view, 2> keys{"keywords", "studioRules"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  auto keywords = taxonomy_list(fields, "keywords", true);
  if (!keywords) return fail(keywords.error());
  auto rules = taxonomy_list(fields, "studioRules", false);
  if (!rules) return fail(rules.error());
  return json{{"keywords", std::move(*keywords)}, {"studioRules", std::move(*rules)}};
}

}  // namespace korvane::server
