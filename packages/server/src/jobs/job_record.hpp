#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/job_classifier.hpp"
#include "jobs/job_posting.hpp"

namespace korvane::server {

// A job as the jobs table keeps it: searchable columns, and `data` with the other members
// of the job record (description, lists, salary…).
struct StoredJob {
  std::string id;
  std::string title;
  std::string company;
  std::string location;
  bool remote = false;
  std::string job_type = "full-time";
  std::optional<std::string> experience_level;
  std::optional<std::string> studio_type;
  std::optional<std::string> source;
  std::optional<std::string> url;
  std::string content_hash;
  std::optional<std::string> posted_date;  // nothing keeps the date of the first sighting
  nlohmann::json data = nlohmann::json::object();
};

StoredJob stored_job(const JobPosting& posting, const JobTraits& traits);

// The same posting seen twice (on two boards, or again on the next refresh) has the same
// hash: title, company, location and description with case and spacing evened out.
std::string content_hash_of(std::string_view title, std::string_view company,
                            std::string_view location, std::string_view description);

// A readable id that stays the same across refreshes: source, board and the source's own id
// as lower-case words ("greenhouse-riotgames-4012"); long ones end in a hash instead.
std::string make_job_id(std::string_view source, std::string_view board,
                        std::string_view external_id);

// SQL expression giving the job record (JSON) of the jobs row aliased `j`: columns and data
// merged, absent members left out, with the match score when AI matching scored it.
inline constexpr std::string_view job_record_sql = R"sql(json_patch(j.data, json_object(
  'id', j.id, 'title', j.title, 'company', j.company, 'location', j.location,
  'remote', json(CASE WHEN j.remote THEN 'true' ELSE 'false' END),
  'type', j.job_type, 'experienceLevel', j.experience_level, 'studioType', j.studio_type,
  'studioId', j.studio_id, 'source', j.source, 'url', j.url, 'contentHash', j.content_hash,
  'postedDate', j.posted_date, 'createdAt', j.created_at, 'updatedAt', j.updated_at,
  'matchScore', CAST(j.match_score AS INTEGER), 'breakdown', json_extract(j.match_details, '$.breakdown'),
  'matchSummary', json_extract(j.match_details, '$.summary'))))sql";

}  // namespace korvane::server
