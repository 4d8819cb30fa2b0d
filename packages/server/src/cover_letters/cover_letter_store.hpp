#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

inline constexpr std::array<std::string_view, 5> cover_letter_templates{
    "professional", "creative", "gaming", "executive", "technical"};

// Checks a create (company and position required) or update body: company, position,
// template, content (section name → text), jobInfo, personalInfo, companyResearch (plain
// objects), resumeId, jobId, studioId. Texts trimmed; id and timestamps ignored; a member
// sent as null is removed by an update.
// The shape of such a body (core/json_shape.hpp), for the API document too.
const nlohmann::json& cover_letter_shape();

Result<nlohmann::json> checked_cover_letter_fields(const nlohmann::json& body, bool creating);

// Cover-letter records: { id, company, position, template, content, jobInfo?, personalInfo?,
// companyResearch?, resumeId?, jobId?, studioId?, createdAt, updatedAt }.

// Every letter, newest first.
Result<nlohmann::json> list_cover_letters(Connection& connection);

// One letter; nothing when the id is unknown.
Result<std::optional<nlohmann::json>> find_cover_letter(Connection& connection,
                                                        std::string_view id);

// Stores checked fields as a new letter. not_found when resumeId or jobId names nothing.
Result<nlohmann::json> create_cover_letter(Connection& connection, const nlohmann::json& fields,
                                           const std::string& now);

// Applies checked fields; not_found for an unknown letter, resume or job.
Result<nlohmann::json> update_cover_letter(Connection& connection, std::string_view id,
                                           const nlohmann::json& fields, const std::string& now);

// not_found when there is no such letter.
Outcome delete_cover_letter(Connection& connection, std::string_view id);

}  // namespace korvane::server
