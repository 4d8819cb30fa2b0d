#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.hpp"
#include "jobs/job_query.hpp"
#include "jobs/job_record.hpp"

namespace korvane::server {

class Connection;

// The answer of GET /api/jobs, { "jobs": [...] }, newest first, as JSON text. The records are
// built by SQLite and joined as text: the catalogue holds tens of thousands of jobs.
Result<std::string> list_jobs_answer(Connection& connection, const JobQuery& query);

// One job record; nothing when the id is unknown.
Result<std::optional<nlohmann::json>> find_job(Connection& connection, std::string_view id);

// The job records of `ids` in that order; unknown ids are left out.
Result<nlohmann::json> job_records(Connection& connection, const std::vector<std::string>& ids);

// Saved jobs, newest first: { id, jobId, notes, savedAt, job }.
Result<nlohmann::json> saved_jobs_answer(Connection& connection);

struct SaveResult {
  bool newly_saved = false;  // false when the job was saved already (nothing changes then)
  std::string saved_at;
};

// not_found when there is no such job.
Result<SaveResult> save_job(Connection& connection, std::string_view job_id,
                            const std::optional<std::string>& notes, const std::string& now);

// not_found when the job is not saved.
Outcome unsave_job(Connection& connection, std::string_view job_id);

// Applications, newest first: { id, jobId, status, notes, appliedAt, updatedAt, job }. The job
// is the one applied to as it was then when it has since left the catalogue.
Result<nlohmann::json> applications_answer(Connection& connection);

// Records an application and returns it. not_found when there is no such job, conflict when
// an application to it is already recorded.
Result<nlohmann::json> apply_to_job(Connection& connection, std::string_view job_id,
                                    const std::string& notes, const std::string& now);

struct UpsertCounts {
  int inserted = 0;
  int updated = 0;     // known job whose content changed
  int unchanged = 0;   // known job, same content
  int duplicates = 0;  // same content as another source's job, left out
};

// Inserts new jobs and updates known ones (by id, or by content hash when another board
// listed it first) in place, so saved jobs, applications, match scores and AI notes stay.
Result<UpsertCounts> upsert_jobs(Connection& connection, const std::vector<StoredJob>& jobs,
                                 const std::string& now);

}  // namespace korvane::server
