#include "jobs/job_store.hpp"

#include <fmt/format.h>

#include <map>

#include "core/crypto.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

const std::string& list_sql() {
  static const std::string sql = fmt::format(R"sql(
SELECT {} FROM jobs j
WHERE (?1 IS NULL OR instr(lower(j.title), ?1) OR instr(lower(j.company), ?1)
       OR instr(lower(coalesce(json_extract(j.data, '$.description'), '')), ?1))
  AND (?2 IS NULL OR instr(lower(j.location), ?2))
  AND (?3 IS NULL OR j.remote = ?3)
  AND (?4 IS NULL OR j.experience_level = ?4)
  AND (?5 IS NULL OR j.studio_type = ?5)
  AND (?6 IS NULL OR EXISTS (SELECT 1 FROM json_each(j.data, '$.platforms') WHERE value = ?6))
  AND (?7 IS NULL OR EXISTS (SELECT 1 FROM json_each(j.data, '$.gameGenres') WHERE value = ?7))
  AND (?8 IS NULL OR j.source = ?8)
  AND j.archived_at IS NULL
ORDER BY j.posted_date DESC, j.id
LIMIT ?9 OFFSET ?10
)sql",
                                             job_record_columns);
  return sql;
}

const std::string& find_sql() {
  static const std::string sql =
      fmt::format("SELECT {} FROM jobs j WHERE j.id = ?1", job_record_columns);
  return sql;
}

const std::string& records_sql() {
  static const std::string sql =
      fmt::format("SELECT j.id, {} FROM jobs j WHERE j.id IN (SELECT value FROM json_each(?1))",
                  job_record_columns);
  return sql;
}

const std::string& saved_sql() {
  static const std::string sql = fmt::format(R"sql(
SELECT s.job_id, s.notes, s.saved_at, {} FROM saved_jobs s JOIN jobs j ON j.id = s.job_id
ORDER BY s.saved_at DESC, s.job_id
)sql",
                                             job_record_columns);
  return sql;
}

const std::string& applications_sql() {
  static const std::string sql = fmt::format(R"sql(
SELECT a.id, a.job_id, a.status, a.notes, a.applied_at, a.updated_at,
       json_extract(a.data, '$.job'), j.id IS NOT NULL, {}
FROM job_applications a LEFT JOIN jobs j ON j.id = a.job_id
ORDER BY a.applied_at DESC, a.id
)sql",
                                             job_record_columns);
  return sql;
}

json record_at(const Statement& row, int first) {
  std::string text;
  append_job_record(text, row, first);
  return json::parse(text);
}

Result<bool> exists(Connection& connection, std::string_view sql, std::string_view id) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  return *row;
}

Outcome write_job(Connection& connection, std::string_view sql, const StoredJob& job,
                  const std::string& now) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  return statement
      ->bind_all(job.id, job.title, job.company, job.location, job.remote, job.job_type,
                 job.experience_level, job.studio_type, job.source, job.url, job.content_hash,
                 job.posted_date, job.data.dump(), now)
      .run();
}

constexpr std::string_view insert_sql = R"sql(
INSERT INTO jobs (id, title, company, location, remote, job_type, experience_level, studio_type,
                  source, url, content_hash, posted_date, data, created_at, updated_at,
                  last_seen_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, coalesce(?12, ?14), ?13, ?14, ?14, ?14)
)sql";

// AI notes attached to a job belong to the workspace, not the source: they survive updates.
constexpr std::string_view update_sql = R"sql(
UPDATE jobs SET title = ?2, company = ?3, location = ?4, remote = ?5, job_type = ?6,
  experience_level = ?7, studio_type = ?8, source = ?9, url = ?10, content_hash = ?11,
  posted_date = coalesce(?12, posted_date),
  data = CASE WHEN json_type(data, '$.enrichment') IS NULL THEN json(?13)
              ELSE json_set(json(?13), '$.enrichment', json_extract(data, '$.enrichment')) END,
  updated_at = ?14, last_seen_at = ?14, archived_at = NULL
WHERE id = ?1
)sql";

}  // namespace

Result<std::string> list_jobs_answer(Connection& connection, const JobQuery& query) {
  auto statement = connection.prepare(list_sql());
  if (!statement) return fail(statement.error());
  statement->bind_all(query.search, query.location, query.remote, query.experience_level,
                      query.studio_type, query.platform, query.genre, query.source,
                      query.limit.value_or(-1), query.offset);
  // Growing a string of megabytes step by step costs more than building it: reserve what
  // the catalogue will roughly take.
  auto size = connection.prepare("SELECT count(*), total(length(data)) FROM jobs");
  if (!size) return fail(size.error());
  if (auto row = size->step(); !row) return fail(row.error());
  std::string answer;
  answer.reserve(static_cast<std::size_t>(size->real(1)) +
                 static_cast<std::size_t>(size->integer(0)) * 512 + 16);
  answer += R"({"jobs":[)";
  bool first = true;
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    if (!first) answer += ',';
    first = false;
    append_job_record(answer, *statement, 0);
  }
  answer += "]}";
  return answer;
}

Result<std::optional<json>> find_job(Connection& connection, std::string_view id) {
  auto statement = connection.prepare(find_sql());
  if (!statement) return fail(statement.error());
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return std::nullopt;
  return record_at(*statement, 0);
}

Result<json> job_records(Connection& connection, const std::vector<std::string>& ids) {
  auto statement = connection.prepare(records_sql());
  if (!statement) return fail(statement.error());
  statement->bind(1, json(ids).dump());
  std::map<std::string, json> by_id;
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    by_id[statement->text(0)] = record_at(*statement, 1);
  }
  json records = json::array();
  for (const auto& id : ids) {
    if (auto found = by_id.find(id); found != by_id.end()) records.push_back(found->second);
  }
  return records;
}

Result<json> saved_jobs_answer(Connection& connection) {
  auto statement = connection.prepare(saved_sql());
  if (!statement) return fail(statement.error());
  json saved = json::array();
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return saved;
    const auto& r = *statement;
    saved.push_back({{"id", r.text(0)},
                     {"jobId", r.text(0)},
                     {"notes", r.is_null(1) ? json() : json(r.text(1))},
                     {"savedAt", r.text(2)},
                     {"job", record_at(r, 3)}});
  }
}

Result<SaveResult> save_job(Connection& connection, std::string_view job_id,
                            const std::optional<std::string>& notes, const std::string& now) {
  auto known = exists(connection, "SELECT 1 FROM jobs WHERE id = ?1", job_id);
  if (!known) return fail(known.error());
  if (!*known) return fail(Status::not_found("Job not found"));
  auto statement = connection.prepare(
      "INSERT INTO saved_jobs (job_id, notes, saved_at) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (job_id) DO UPDATE SET notes = coalesce(excluded.notes, notes)");
  if (!statement) return fail(statement.error());
  auto already = exists(connection, "SELECT 1 FROM saved_jobs WHERE job_id = ?1", job_id);
  if (!already) return fail(already.error());
  if (auto done = statement->bind_all(job_id, notes, now).run(); !done) return fail(done.error());
  auto saved_at = connection.prepare("SELECT saved_at FROM saved_jobs WHERE job_id = ?1");
  if (!saved_at) return fail(saved_at.error());
  saved_at->bind(1, job_id);
  if (auto row = saved_at->step(); !row) return fail(row.error());
  return SaveResult{!*already, saved_at->text(0)};
}

Outcome unsave_job(Connection& connection, std::string_view job_id) {
  auto statement = connection.prepare("DELETE FROM saved_jobs WHERE job_id = ?1");
  if (!statement) return fail(statement.error());
  if (auto done = statement->bind_all(job_id).run(); !done) return done;
  if (connection.changes() == 0) return fail(Status::not_found("This job is not saved"));
  return {};
}

Result<json> applications_answer(Connection& connection) {
  auto statement = connection.prepare(applications_sql());
  if (!statement) return fail(statement.error());
  json applications = json::array();
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return applications;
    const auto& r = *statement;
    const auto text_or_null = [&](int column) {
      return r.is_null(column) ? json() : json(r.text(column));
    };
    applications.push_back({{"id", r.text(0)},
                            {"jobId", text_or_null(1)},
                            {"status", r.text(2)},
                            {"notes", r.is_null(3) ? json("") : json(r.text(3))},
                            {"appliedAt", r.text(4)},
                            {"updatedAt", r.text(5)},
                            {"job", r.integer(7) != 0 ? record_at(r, 8)
                                    : r.is_null(6)    ? json()
                                                      : json::parse(r.text(6))}});
  }
}

Result<json> apply_to_job(Connection& connection, std::string_view job_id, const std::string& notes,
                          const std::string& now) {
  auto job = find_job(connection, job_id);
  if (!job) return fail(job.error());
  if (!*job) return fail(Status::not_found("Job not found"));
  auto applied = exists(connection, "SELECT 1 FROM job_applications WHERE job_id = ?1", job_id);
  if (!applied) return fail(applied.error());
  if (*applied) {
    return fail(Status::conflict("An application to this job is already recorded"));
  }
  const std::string id = "application-" + random_token(12);
  auto statement = connection.prepare(
      "INSERT INTO job_applications (id, job_id, status, notes, data, applied_at, updated_at) "
      "VALUES (?1, ?2, 'applied', ?3, ?4, ?5, ?5)");
  if (!statement) return fail(statement.error());
  const json data{{"job", **job}};
  if (auto done = statement->bind_all(id, job_id, notes, data.dump(), now).run(); !done) {
    return fail(done.error());
  }
  return json{{"id", id},         {"jobId", job_id},  {"status", "applied"}, {"notes", notes},
              {"appliedAt", now}, {"updatedAt", now}, {"job", **job}};
}

Result<UpsertCounts> upsert_jobs(Connection& connection, const std::vector<StoredJob>& jobs,
                                 const std::string& now) {
  UpsertCounts counts;
  for (const auto& job : jobs) {
    auto same_content = connection.prepare("SELECT id FROM jobs WHERE content_hash = ?1");
    if (!same_content) return fail(same_content.error());
    same_content->bind(1, job.content_hash);
    auto row = same_content->step();
    if (!row) return fail(row.error());
    const std::optional<std::string> holder =
        *row ? std::optional(same_content->text(0)) : std::nullopt;
    if (auto done = same_content->run(); !done) return fail(done.error());
    if (holder && *holder != job.id) {
      // Listed here under another id: the job the catalogue keeps is still listed.
      auto seen = connection.prepare(
          "UPDATE jobs SET last_seen_at = ?2, archived_at = NULL WHERE id = ?1");
      if (!seen) return fail(seen.error());
      if (auto done = seen->bind_all(*holder, now).run(); !done) return fail(done.error());
      ++counts.duplicates;
      continue;
    }
    auto known = exists(connection, "SELECT 1 FROM jobs WHERE id = ?1", job.id);
    if (!known) return fail(known.error());
    if (auto done = write_job(connection, *known ? update_sql : insert_sql, job, now); !done) {
      return fail(done.error());
    }
    if (!*known) {
      ++counts.inserted;
    } else if (holder) {
      ++counts.unchanged;
    } else {
      ++counts.updated;
    }
  }
  return counts;
}

}  // namespace korvane::server
