#pragma once

#include <nlohmann/json.hpp>

#include "core/status.hpp"

namespace korvane::server {

// The open JSON Resume format (resume.json, schema v1.0.0) for one resume.
//
// Korvane → JSON Resume: personalInfo goes to basics (LinkedIn and GitHub as profiles, the
// portfolio as basics.url), experience to work, education to education (degree as
// studyType, field as area, year as endDate), skills to three skill entries whose keywords are
// the skills, projects to projects. What the format has no place for (template, theme, the
// gaming context) travels in meta.korvane, so a file exported here imports back whole.
nlohmann::json to_json_resume(const nlohmann::json& resume);

// JSON Resume → the fields of a new resume (ready for create_resume). The file is checked
// first: a known member of the wrong type, a date that is not YYYY, YYYY-MM or YYYY-MM-DD, an
// address that is not a web or e-mail address, a work item without name and position, an
// education item without institution and studyType, a project without name and description,
// or a text over Korvane's limits is refused (invalid) naming the member as the file spells it
// ("work[1].startDate …"). Sections Korvane does not keep (awards, languages…) are ignored.
// The shape (core/json_shape.hpp) a resume.json must have to be imported.
const nlohmann::json& json_resume_shape();

Result<nlohmann::json> from_json_resume(const nlohmann::json& document);

}  // namespace korvane::server
