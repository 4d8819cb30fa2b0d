#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ai/chat_types.hpp"
#include "core/clock.hpp"
#include "core/status.hpp"

namespace korvane::server {

class AiService;
class Database;

// One job's fit to the resume as the model scored it (each 0 to 100).
struct JobMatch {
  std::string job_id;
  int score = 0;
  int skills = 0;
  int experience = 0;
  int location = 0;
  std::string summary;
};

struct ResumeFacts {
  std::string text;                 // what the model reads, at most 4000 characters
  std::vector<std::string> skills;  // lower case, for picking candidate jobs
};

// A stored resume (its name and data document) as a prompt reads it: summary, location,
// skills and experience, one per line.
ResumeFacts resume_facts(const std::string& name, const nlohmann::json& data);

// The prompt that asks for a JSON object { matches: [{ jobId, score, breakdown, summary }] }.
ChatRequest job_match_prompt(const std::string& resume_text, const nlohmann::json& jobs);

// The matches of a reply: only ids among `job_ids`, each once, scores clamped to 0-100 and
// rounded. Empty when the reply holds no usable match.
std::vector<JobMatch> parse_job_matches(std::string_view reply,
                                        const std::vector<std::string>& job_ids);

// POST /api/ai/match-jobs: scores the best-ranked candidate jobs (not saved, not applied)
// against the resume with the provider routed for jobMatch, replaces the stored match scores
// with the new ones and records jobs_matched. not_found for an unknown resume, conflict when
// there are no jobs to match, unavailable when the provider fails or gives no usable scores.
Result<nlohmann::json> match_jobs(Database& database, AiService& ai, const std::string& resume_id,
                                  SystemTime now);

}  // namespace korvane::server
