#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

// Resume records: { id, name, template, theme, isDefault, personalInfo, summary?, experience,
// education, projects, skills { technical, soft, gaming }, gamingExperience?, aiScore?,
// createdAt, updatedAt }. The workspace keeps at most one default resume: the first one
// created, or the one last marked so; deleting it makes the most recently updated one the
// default.

// Every resume, the default first, then the most recently updated.
Result<nlohmann::json> list_resumes(Connection& connection);

// One resume; nothing when the id is unknown.
Result<std::optional<nlohmann::json>> find_resume(Connection& connection, std::string_view id);

// Stores checked fields (checked_resume_fields) as a new resume.
Result<nlohmann::json> create_resume(Connection& connection, const nlohmann::json& fields,
                                     const std::string& now);

// Applies checked fields: members sent replace the stored ones, null removes one;
// isDefault true makes it the default (false changes nothing: there is always one).
// not_found when there is no such resume.
Result<nlohmann::json> update_resume(Connection& connection, std::string_view id,
                                     const nlohmann::json& fields, const std::string& now);

// Keeps an AI finding (aiScore, aiAnalysis) on the resume without counting it as an edit.
// not_found when there is no such resume.
Outcome set_resume_finding(Connection& connection, std::string_view id, std::string_view key,
                           const nlohmann::json& value);

// not_found when there is no such resume. Cover letters made from it stay, unlinked.
Outcome delete_resume(Connection& connection, std::string_view id);

}  // namespace korvane::server
