#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

// What the workspace knows about the candidate, in lower case: profile skills, engines and
// specializations, mapped skills, the level and place wanted, and the companies and
// technologies of the jobs they saved.
struct CandidateProfile {
  std::vector<std::string> skills;
  std::optional<std::string> experience_level;  // entry, junior, mid, senior, lead, principal…
  std::vector<std::string> locations;
  std::optional<std::string> remote_preference;  // onsite, hybrid, remote, flexible
  std::vector<std::string> roles;
  std::vector<std::string> saved_companies;
  std::vector<std::string> saved_technologies;
};

Result<CandidateProfile> load_candidate_profile(Connection& connection);

// The facts of one job the ranking reads (texts in lower case).
struct JobFacts {
  std::string id;
  std::string title;
  std::string company;
  std::string location;
  bool remote = false;
  std::optional<std::string> experience_level;
  std::string text;  // the title and everything the job's data says (description, lists…)
};

// 0 to 100 each; `score` weighs skills half, experience and location a quarter each, plus a
// little for a wanted role, a saved company or a technology of saved jobs.
struct JobScore {
  std::string job_id;
  int score = 0;
  int skills = 0;
  int experience = 0;
  int location = 0;
};

JobScore score_job(const CandidateProfile& candidate, const JobFacts& job);

// The best `limit` jobs that are neither saved nor applied to, best first (newer first on
// equal scores). Deterministic: the same workspace always gives the same list.
Result<std::vector<JobScore>> rank_jobs(Connection& connection, const CandidateProfile& candidate,
                                        std::size_t limit);

// GET /api/jobs/recommendations: { recommendations: [job records with matchScore, breakdown
// and matchSource] }. Jobs scored by the last AI match come first ("ai"), then the profile
// ranking fills the list ("profile").
Result<nlohmann::json> recommendations_answer(Connection& connection, std::size_t limit);

}  // namespace korvane::server
