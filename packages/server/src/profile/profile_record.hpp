#pragma once

#include <nlohmann/json.hpp>

#include "core/status.hpp"
#include "storage/singleton_document.hpp"

namespace korvane::server {

// Checks a partial profile update against the record's rules. The result is the patch to
// merge: every given field with its checked value, and null for a field to remove (sent as
// null or as blank text). Unknown fields are refused by name; id and timestamps are ignored.
Result<nlohmann::json> validate_profile_patch(const nlohmann::json& body);

// Top-level merge: a patch member replaces the stored one, null removes it.
nlohmann::json merge_profile(nlohmann::json stored, const nlohmann::json& patch);

// The profile record as the client reads it, with defaults for what was never stored.
nlohmann::json profile_answer(const StoredDocument& stored);

// Share (0 to 1, two decimals) of the operator baseline that is in place: the name (0.4) and
// a configured AI provider (0.2), which the first-run setup sets, so a finished setup reads
// 0.6, the share at which the client counts profile and setup complete; then 0.05 each for
// the current role, e-mail, location, summary, years of experience, skills, a link (website,
// LinkedIn or GitHub) and some gaming experience.
double profile_completeness(const nlohmann::json& stored, bool ai_provider_configured);

}  // namespace korvane::server
