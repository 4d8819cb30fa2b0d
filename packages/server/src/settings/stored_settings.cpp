#include "settings/stored_settings.hpp"

#include <array>

#include "core/json_fields.hpp"
#include "settings/provider_catalog.hpp"
#include "settings/settings_patch.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::string_view diagnostics_key = "providerDiagnostics";

// The JSON-only reply check the provider test runs and keeps beside its diagnostic.
Outcome checked_json_probe(const JsonFields& diagnostic) {
  auto probe = diagnostic.object("jsonProbe");
  if (!probe) return fail(probe.error());
  if (*probe == nullptr) return {};
  JsonFields fields(**probe, diagnostic.path("jsonProbe"));
  static constexpr std::array<std::string_view, 4> keys{"outcome", "passed", "model", "message"};
  if (auto known = fields.only(keys); !known) return known;
  for (const auto& [key, limit] : {std::pair{"outcome", 40}, {"model", 200}, {"message", 4000}}) {
    if (auto text = fields.text(key, limit); !text) return fail(text.error());
  }
  if (auto passed = fields.boolean("passed"); !passed) return fail(passed.error());
  return {};
}

Result<json> checked_diagnostics(const json& value) {
  const std::string path(diagnostics_key);
  if (!value.is_object()) return fail(Status::invalid("providerDiagnostics must be an object"));
  for (const auto& [provider, entry] : value.items()) {
    const auto place = path + "." + provider;
    if (std::ranges::find(provider_ids, provider) == provider_ids.end()) {
      return fail(Status::invalid(place + " is not a known AI provider"));
    }
    if (!entry.is_object()) return fail(Status::invalid(place + " must be an object"));
    JsonFields fields(entry, place);
    static constexpr std::array<std::string_view, 8> keys{
        "provider", "code",          "checkedAt", "message", "availableModels",
        "endpoint", "selectedModel", "jsonProbe"};
    if (auto known = fields.only(keys); !known) return fail(known.error());
    for (const auto& [key, limit] : {std::pair{"provider", 40}, {"code", 40}, {"checkedAt", 40},
                                     {"message", 4000}, {"endpoint", 2048},
                                     {"selectedModel", 200}}) {
      if (auto text = fields.text(key, limit); !text) return fail(text.error());
    }
    if (auto models = fields.text_list("availableModels", 1000, 200); !models) {
      return fail(models.error());
    }
    if (auto probe = checked_json_probe(fields); !probe) return fail(probe.error());
  }
  return value;
}

// The member as the update rules leave it: a value, or null when it would be removed.
Result<json> checked_member(const std::string& key, const json& value) {
  if (key == diagnostics_key) return checked_diagnostics(value);
  auto patch = validate_settings_update(json{{key, value}});
  if (!patch) return fail(patch.error());
  if (!patch->secrets.empty()) {
    return fail(Status::invalid(key + " is a credential and never part of the settings record"));
  }
  const auto found = patch->record.find(key);
  return found == patch->record.end() ? json() : *found;
}

}  // namespace

Result<json> validate_stored_settings(const json& stored) {
  if (!stored.is_object()) return fail(Status::invalid("The settings record must be an object"));
  json out = json::object();
  for (const auto& [key, value] : stored.items()) {
    auto checked = checked_member(key, value);
    if (!checked) return fail(checked.error());
    if (!checked->is_null()) out[key] = std::move(*checked);
  }
  return out;
}

json readable_settings(const json& stored) {
  json out = json::object();
  if (!stored.is_object()) return out;
  for (const auto& [key, value] : stored.items()) {
    auto checked = checked_member(key, value);
    if (checked && !checked->is_null()) out[key] = std::move(*checked);
  }
  return out;
}

}  // namespace korvane::server
