#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/job_classifier.hpp"
#include "jobs/job_posting.hpp"

namespace korvane::server {

class Statement;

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

// The columns of a jobs row aliased `j` that append_job_record reads, in this order.
inline constexpr std::string_view job_record_columns = R"sql(j.data, j.id, j.title, j.company,
  j.location, j.remote, j.job_type, j.experience_level, j.studio_type, j.studio_id, j.source,
  j.url, j.content_hash, j.posted_date, j.created_at, j.updated_at, j.match_score,
  json_extract(j.match_details, '$.breakdown'), json_extract(j.match_details, '$.summary'),
  j.archived_at)sql";
inline constexpr int job_record_column_count = 20;

// Appends the job record (JSON) of a row whose job_record_columns start at column `first`:
// the members kept in data, then the columns (absent ones left out, the match score when AI
// matching scored the job). Written as text without parsing anything: the catalogue answer
// holds tens of thousands of records.
void append_job_record(std::string& out, const Statement& row, int first);

}  // namespace korvane::server
