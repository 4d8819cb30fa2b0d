#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

inline constexpr std::string_view job_target_studio = "job-target";

// The session configuration a practice run starts with, checked member by member: roleType,
// roleCategory, experienceLevel, focusAreas, duration (minutes), questionCount, the three
// include… switches, enableVoiceMode, technologies, interviewMode, conversationStyle, language,
// voiceSettings, targetJob and candidateContext. Texts are trimmed and blank list entries
// dropped; defaults fill what is missing (role "Generalist", level mid, 25 minutes, 5
// questions, studio mode, natural style). Unknown members, wrong kinds and values out of range
// are refused with a sentence naming the member ("config.questionCount must be…").
Result<nlohmann::json> read_session_config(const nlohmann::json& config);

// What question writing and scoring read from a checked configuration.
struct SessionBrief {
  std::string role;
  std::string level;
  std::vector<std::string> focus_areas;
  std::vector<std::string> technologies;
  int question_count = 5;
  bool technical = true;
  bool behavioral = true;
  bool studio_specific = true;
  bool structured = false;  // "structured": the whole set up front; "natural": one at a time
  std::string language;     // en-US, es-ES, fr-FR or ja-JP
  // The target job, when the session is about one.
  std::string job_title;
  std::string job_company;
  std::string job_description;
  std::vector<std::string> job_requirements;
};

SessionBrief session_brief(const nlohmann::json& config);

// The language's English name for prompts ("Japanese" for ja-JP).
std::string_view language_name(std::string_view locale);

}  // namespace korvane::server
