#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

inline constexpr std::array<std::string_view, 8> resume_templates{
    "modern", "classic", "creative", "minimal", "google-xyz", "gaming", "executive", "technical"};

// The shape of a resume as the API takes it (JSON Schema subset, core/json_shape.hpp):
// name, template, theme, isDefault, personalInfo, summary, experience, education, projects,
// skills { technical, soft, gaming }, gamingExperience. id, createdAt and updatedAt are
// accepted and ignored, so a record read from the API can be sent back as it is.
const nlohmann::json& resume_shape();

// Checks a create (name required) or update body against the shape and returns the members
// to store: texts trimmed, web addresses without a scheme given https://, an education item
// without a field of study given its degree (the editor sends none), read-only members
// dropped. A member sent as null is kept as null: the update removes it.
Result<nlohmann::json> checked_resume_fields(const nlohmann::json& body, bool creating);

}  // namespace korvane::server
