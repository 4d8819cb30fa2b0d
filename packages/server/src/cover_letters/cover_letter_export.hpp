#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/status.hpp"
#include "documents/exported_file.hpp"

namespace korvane::server {

class Database;

// The stored letter `id`; not_found when there is none.
Result<nlohmann::json> stored_cover_letter(Database& database, std::string_view id);

// A letter record laid out in a template as PDF or DOCX, signed by its sender (the letter's
// resume, else the profile) and dated by its last change, named after company and position.
Result<documents::ExportedFile> export_cover_letter(Database& database,
                                                    const nlohmann::json& letter,
                                                    documents::DocumentFormat format,
                                                    std::string_view template_id);

// Letter `id` as PDF bytes in its saved template, for features that send it (job
// applications attach it). not_found for an unknown id.
Result<std::string> cover_letter_pdf(Database& database, std::string_view id);

// Letter `id` as plain text, its sections in reading order, for forms that take the letter
// in a text field. not_found for an unknown id.
Result<std::string> cover_letter_text(Database& database, std::string_view id);

}  // namespace korvane::server
