#include "settings/stored_settings.hpp"

#include <array>

#include "core/json_fields.hpp"
#include "settings/provider_catalog.hpp"
#include "settings/settings_patch.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::string_view diagnostics_key = "providerDiagnostics";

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
    static constexpr std::array<std::string_view, 7> keys{
        "provider", "code", "checkedAt", "message", "availableModels", "endpoint",
        "selectedModel"};
    if (auto known = fields.only(keys); !known) return fail(known.error());
    for (const auto& [key, limit] : {std::pair{"provider", 40}, {"code", 40}, {"checkedAt", 40},
                                     {"message", 4000}, {"endpoint", 2048},
                                     {"selectedModel", 200}}) {
      if (auto text = fields.text(key, limit); !text) return fail(text.error());
    }
    if (auto models = fields.text_list("availableModels", 1000, 200); !models) {
      return fail(models.error());
    }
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
