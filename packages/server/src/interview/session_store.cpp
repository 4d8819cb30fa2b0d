#include "interview/session_store.hpp"

#include <chrono>
#include <cmath>

#include "core/clock.hpp"
#include "jobs/job_match.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

std::string iso_of_millis(std::int64_t millis) {
  return iso8601(SystemTime(std::chrono::milliseconds(millis)));
}

Result<bool> job_exists(Connection& connection, const std::string& id) {
  auto statement = connection.prepare("SELECT 1 FROM jobs WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind(1, id);
  return statement->step();
}

double mean(std::span<const double> values) {
  double sum = 0;
  for (const double value : values) sum += value;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

double one_decimal(double value) { return std::round(value * 10) / 10; }

}  // namespace

Outcome save_session(Connection& connection, const InterviewSession& session) {
  std::optional<std::string> job_id;
  if (session.job_id) {
    auto exists = job_exists(connection, *session.job_id);
    if (!exists) return fail(exists.error());
    if (*exists) job_id = session.job_id;
  }
  auto statement = connection.prepare(R"sql(
    INSERT INTO interview_sessions (id, studio_id, job_id, role, studio_name, status, score, data,
                                    started_at, ended_at, created_at, updated_at)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)
    ON CONFLICT (id) DO UPDATE SET
      studio_id = excluded.studio_id, job_id = excluded.job_id, role = excluded.role,
      studio_name = excluded.studio_name, status = excluded.status, score = excluded.score,
      data = excluded.data, started_at = excluded.started_at, ended_at = excluded.ended_at,
      updated_at = excluded.updated_at)sql");
  if (!statement) return fail(statement.error());
  std::optional<double> score;
  if (session.final_analysis) score = session.final_analysis->overall_score;
  std::optional<std::string> ended_at;
  if (session.end_time) ended_at = iso_of_millis(*session.end_time);
  const auto role = session.role.empty() ? std::optional<std::string>() : session.role;
  const auto studio =
      session.studio_name.empty() ? std::optional<std::string>() : session.studio_name;
  statement->bind_all(session.id, session.studio_id, job_id, role, studio, session.status, score,
                      session_json(session).dump(), iso_of_millis(session.start_time), ended_at,
                      session.created_at, session.updated_at);
  return statement->run();
}

Result<std::optional<InterviewSession>> load_session(Connection& connection,
                                                     const std::string& id) {
  auto statement = connection.prepare("SELECT data FROM interview_sessions WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<InterviewSession>();
  return session_from_json(json::parse(statement->text_view(0), nullptr, false));
}

Result<std::vector<InterviewSession>> list_sessions(Connection& connection) {
  auto statement = connection.prepare(
      "SELECT data FROM interview_sessions ORDER BY created_at DESC, rowid DESC");
  if (!statement) return fail(statement.error());
  std::vector<InterviewSession> sessions;
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    if (auto session = session_from_json(json::parse(statement->text_view(0), nullptr, false))) {
      sessions.push_back(std::move(*session));
    }
  }
  return sessions;
}

Result<json> interview_stats(Connection& connection) {
  auto totals = connection.prepare(R"sql(
    SELECT count(*),
           count(*) FILTER (WHERE status = 'completed'),
           count(*) FILTER (WHERE status IN ('preparing', 'active', 'paused'))
    FROM interview_sessions)sql");
  if (!totals) return fail(totals.error());
  if (auto row = totals->step(); !row) return fail(row.error());
  json stats{{"totalSessions", totals->integer(0)},
             {"completedSessions", totals->integer(1)},
             {"activeSessions", totals->integer(2)}};

  auto scored = connection.prepare(R"sql(
    SELECT score FROM interview_sessions WHERE status = 'completed' AND score IS NOT NULL
    ORDER BY coalesce(ended_at, created_at), rowid)sql");
  if (!scored) return fail(scored.error());
  std::vector<double> scores;
  for (;;) {
    auto row = scored->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    scores.push_back(scored->real(0));
  }
  const std::span<const double> all(scores);
  const auto half = scores.size() / 2;
  stats["averageScore"] = one_decimal(mean(all));
  stats["bestScore"] = scores.empty() ? 0.0 : *std::ranges::max_element(scores);
  stats["lastScore"] = scores.empty() ? 0.0 : scores.back();
  stats["improvementTrend"] =
      scores.size() < 2 ? 0.0
                        : one_decimal(mean(all.last(half)) - mean(all.first(half)));

  auto sources = connection.prepare(R"sql(
    SELECT json_extract(response.value, '$.aiAnalysis.source'), count(*)
    FROM interview_sessions, json_each(interview_sessions.data, '$.responses') AS response
    GROUP BY 1)sql");
  if (!sources) return fail(sources.error());
  std::int64_t total = 0;
  std::int64_t ai = 0;
  std::int64_t heuristic = 0;
  for (;;) {
    auto row = sources->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    const auto source = sources->text(0);
    const auto count = sources->integer(1);
    total += count;
    if (source == "ai") ai += count;
    if (source == "heuristic") heuristic += count;
  }
  stats["totalResponses"] = total;
  stats["aiScoredResponses"] = ai;
  stats["heuristicScoredResponses"] = heuristic;
  return stats;
}

Result<std::optional<std::string>> studio_name_of(Connection& connection, const std::string& id) {
  auto statement = connection.prepare("SELECT name FROM studios WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(statement->text(0));
}

Result<std::string> resume_text_of(Connection& connection, const std::string& id) {
  auto statement = connection.prepare("SELECT name, data FROM resumes WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return std::string();
  return resume_facts(statement->text(0), json::parse(statement->text_view(1), nullptr, false))
      .text;
}

}  // namespace korvane::server
