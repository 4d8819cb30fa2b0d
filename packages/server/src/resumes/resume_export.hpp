#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/status.hpp"
#include "documents/exported_file.hpp"

namespace korvane::server {

class Database;

// A resume record (resume_store) laid out in one of the eight templates (an unknown one gives
// modern) as PDF or DOCX, named after the resume: its name made safe for file systems, else
// the person's name, else "resume".
Result<documents::ExportedFile> export_resume(const nlohmann::json& resume,
                                              documents::DocumentFormat format,
                                              std::string_view template_id);

// Resume `resume_id` as PDF bytes in its saved template, for features that send a resume
// (job applications attach it). not_found for an unknown id.
Result<std::string> resume_pdf(Database& database, std::string_view resume_id);

}  // namespace korvane::server
