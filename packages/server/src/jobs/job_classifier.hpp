#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/job_posting.hpp"
#include "jobs/job_taxonomy.hpp"

namespace korvane::server {

// What the taxonomy and a few title rules tell about one posting. Lists hold only values the
// job record accepts (platforms and genres of its fixed sets; "FPS" counts as Shooter).
struct JobTraits {
  std::string studio_type;  // "Unknown" when no studio rule matches the company
  bool remote = false;
  std::optional<bool> hybrid;
  std::optional<std::string> experience_level;  // entry, junior, mid, senior, principal, director
  std::string job_type;                         // full-time, part-time, contract, internship…
  std::vector<std::string> platforms;
  std::vector<std::string> genres;
  std::vector<std::string> technologies;
  std::vector<std::string> requirements;  // the source's bullets, else requirement keywords
  std::vector<std::string> roles;
};

JobTraits classify_job(const JobPosting& posting, const JobTaxonomy& taxonomy);

// The studio type of a company: the first studio rule whose keyword is a whole word of the
// name, else "Unknown".
std::string classify_studio(std::string_view company, const JobTaxonomy& taxonomy);

// The level a title names ("Senior Gameplay Programmer" → senior), else the level of the
// source's own wording (SmartRecruiters "mid_senior_level"…), else nothing.
std::optional<std::string> experience_level_of(std::string_view title,
                                               const std::optional<std::string>& source_label);

// full-time, part-time, contract, internship or freelance, from the source's wording or the
// title; full-time when neither says.
std::string employment_type_of(const std::optional<std::string>& source_wording,
                               std::string_view title);

}  // namespace korvane::server
