#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/status.hpp"

namespace korvane::server {

// A checked change to the settings: plain members to merge into the stored record (null
// removes one) and credentials to seal (an empty value deletes the stored one).
struct SettingsPatch {
  nlohmann::json record = nlohmann::json::object();
  std::map<std::string, std::string> secrets;  // by secret field name
};

// PUT /api/settings: any part of the record. Read-only members the client may echo (id,
// has… flags, diagnostics, timestamps) are ignored; unknown members are refused by name.
Result<SettingsPatch> validate_settings_update(const nlohmann::json& body);

// PUT /api/settings/api-keys: the local endpoint and model name, provider credentials and
// the SMTP password.
Result<SettingsPatch> validate_api_keys_update(const nlohmann::json& body);

// PUT /api/settings/job-taxonomy: { keywords, studioRules }, checked item by item.
Result<nlohmann::json> validate_job_taxonomy(const nlohmann::json& body,
                                             const std::string& path = {});

// The local endpoint rule: trimmed, trailing slashes removed, the bare Ollama roots completed
// with /v1, and only http(s) URLs on this computer (localhost, 127.0.0.1, ::1) without user
// information. Nothing for blank text; an error for any other URL.
Result<std::optional<std::string>> normalize_local_endpoint(std::string_view text);

}  // namespace korvane::server
