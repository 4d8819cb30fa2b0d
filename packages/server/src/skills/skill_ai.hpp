#pragma once

#include <nlohmann/json.hpp>

#include "core/status.hpp"

namespace korvane::server {

class AiService;
class Database;

// POST /api/skills/ai-analyze: the provider routed for jobMatch reads what the workspace
// tells about the user's gaming life (profile, resumes, the mappings so far) and proposes
// new gaming-to-career mappings; those not mapped already are stored as AI-generated.
// Answers { mappings: [the stored records], proposed, added, summary, provider, model,
// analyzedAt }. conflict when the workspace holds nothing to analyse yet.
Result<nlohmann::json> analyze_skill_mappings(Database& database, AiService& ai);

// POST /api/skills/extract with { text, save? } (checked here): the provider routed for resume
// draws mappings from a description of gaming experience. Answers { mappings, summary,
// provider, model }: proposals, or with save the stored records (skipping ones that exist).
const nlohmann::json& skill_extract_shape();
Result<nlohmann::json> extract_skill_mappings(Database& database, AiService& ai,
                                              const nlohmann::json& body);

}  // namespace korvane::server
