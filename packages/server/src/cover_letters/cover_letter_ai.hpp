#pragma once

#include <nlohmann/json.hpp>

#include "core/status.hpp"

namespace korvane::server {

class AiService;
class Database;

// POST /api/cover-letters/generate and POST /api/ai/generate-cover-letter with { company,
// position, resumeId?, template?, save?, jobInfo? { description, … }, jobId?, studioId? }
// (checked here). The provider routed for coverLetter writes the letter from the resume (or
// the user profile), the job and the studio the workspace knows, in sections { introduction,
// body, conclusion, … }; the reply is checked with one repair request.
//
// Answers { message, content, provider, model } and, when save is true, the stored letter as
// coverLetter (recorded as cover_letter_generated). not_found for an unknown resume, job or
// studio; unavailable, naming what to set up, when no provider answers usable JSON; nothing is
// stored then.
// The shape of that body (core/json_shape.hpp).
const nlohmann::json& generate_letter_shape();

Result<nlohmann::json> generate_cover_letter(Database& database, AiService& ai,
                                             const nlohmann::json& body);

// The sender of a letter on paper: its own personalInfo, else its resume's, else the user
// profile's contact details.
Result<nlohmann::json> letter_sender(Database& database, const nlohmann::json& letter);

}  // namespace korvane::server
