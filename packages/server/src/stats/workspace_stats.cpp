/*
 * Turns the workspace's tables into the JSON of the dashboard, weekly and career statistics. The
 * dashboard and career answers each start from the shared profile completeness, read one wide row
 * of scalar subqueries by column position, finish that statement and then attach the lists and
 * groupings that need queries of their own. The weekly answer instead runs a table of small
 * queries and merges their rows into days prepared beforehand. The first error ends a function, so
 * a partly filled answer is not returned.
 */
#include "stats/workspace_stats.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <map>

#include "gamification/activity.hpp"
#include "gamification/levels.hpp"
#include "profile/profile_record.hpp"
#include "settings/settings_service.hpp"
#include "storage/database.hpp"
#include "storage/json_rows.hpp"
#include "storage/singleton_document.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// dashboard_stats reads these columns by number, so a new subquery belongs at the end, or each
// later index there must move with it. The coalesce calls give 0 for an empty gamification table,
// while max(updated_at) and avg(score) stay null when there is nothing to measure.
constexpr std::string_view counts_sql = R"sql(
SELECT
  (SELECT count(*) FROM saved_jobs),
  (SELECT count(*) FROM job_applications),
  (SELECT count(*) FROM job_applications WHERE status = 'interviewing'),
  (SELECT count(*) FROM job_applications WHERE status IN ('offered', 'accepted')),
  (SELECT count(*) FROM resumes),
  (SELECT max(updated_at) FROM resumes),
  (SELECT count(*) FROM cover_letters),
  (SELECT count(*) FROM portfolio_projects),
  (SELECT count(*) FROM interview_sessions),
  (SELECT avg(score) FROM interview_sessions WHERE score IS NOT NULL),
  (SELECT count(*) FROM skill_mappings),
  (SELECT coalesce(max(xp), 0) FROM gamification_progress),
  (SELECT coalesce(max(current_streak), 0) FROM gamification_progress),
  (SELECT max(last_active_date) FROM gamification_progress),
  (SELECT count(*) FROM achievements WHERE unlocked_at IS NOT NULL),
  (SELECT count(*) FROM chat_messages),
  (SELECT count(*) FROM chat_sessions),
  (SELECT count(*) FROM automation_runs),
  (SELECT count(*) FROM automation_runs WHERE status = 'success'),
  (SELECT count(*) FROM automation_runs WHERE created_at >= ?1 AND created_at < ?2)
)sql";

// Rounds to the given number of decimals but keeps SQL null as JSON null, so "no scores yet"
// differs from a score of 0. With one decimal, 7.26 becomes 72.6, then 73, then 7.3.
json nullable_number(Statement& row, int column, int decimals) {
  if (row.is_null(column)) return nullptr;
  const double scale = std::pow(10.0, decimals);
  return std::round(row.real(column) * scale) / scale;
}

Result<json> recent_runs(Connection& connection) {
  auto statement = connection.prepare(
      "SELECT id, type, status, created_at FROM automation_runs "
      "ORDER BY created_at DESC LIMIT 5");
  if (!statement) return fail(statement.error());
  // Starts as an array so that a workspace without runs answers [] and not null.
  json runs = json::array();
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return runs;
    runs.push_back({{"id", statement->text(0)},
                    {"type", statement->text(1)},
                    {"status", statement->text(2)},
                    {"createdAt", statement->text(3)}});
  }
}

// One measure of the weekly statistics; its name becomes the key both in each day and in the
// totals.
struct DailySeries {
  std::string_view name;
  std::string_view sql;  // (day, value) for rows on or after ?1
};

// The first ten characters of a timestamp are its date and must match the text utc_date gives,
// because weekly_stats looks days up by that string. A null time fails the >= test, so such a row
// is not counted.
constexpr std::array<DailySeries, 6> daily_series{{
    {"xpEarned",
     "SELECT substr(created_at, 1, 10), sum(xp) FROM activity_events WHERE created_at >= ?1 "
     "GROUP BY 1"},
    {"actions",
     "SELECT substr(created_at, 1, 10), count(*) FROM activity_events WHERE created_at >= ?1 "
     "GROUP BY 1"},
    {"jobsSaved",
     "SELECT substr(saved_at, 1, 10), count(*) FROM saved_jobs WHERE saved_at >= ?1 GROUP BY 1"},
    {"applications",
     "SELECT substr(applied_at, 1, 10), count(*) FROM job_applications WHERE applied_at >= ?1 "
     "GROUP BY 1"},
    {"interviews",
     "SELECT substr(created_at, 1, 10), count(*) FROM interview_sessions "
     "WHERE created_at >= ?1 GROUP BY 1"},
    {"automationRuns",
     "SELECT substr(created_at, 1, 10), count(*) FROM automation_runs WHERE created_at >= ?1 "
     "GROUP BY 1"},
}};

}  // namespace

// Both inputs are read on each call, so the dashboard and career answers follow the same rule and
// notice a newly configured provider at once.
Result<double> workspace_profile_completeness(Connection& connection) {
  auto profile = load_document(connection, DocumentTable::user_profile);
  if (!profile) return fail(profile.error());
  auto ai = ai_provider_configured(connection);
  if (!ai) return fail(ai.error());
  return profile_completeness(profile->data, *ai);
}

// The counts come from one statement and therefore one snapshot. The profile and the recent runs
// are read separately, so they match that snapshot exactly only if the caller holds a transaction
// around the call.
Result<json> dashboard_stats(Connection& connection, SystemTime now) {
  auto profile_share = workspace_profile_completeness(connection);
  if (!profile_share) return fail(profile_share.error());
  auto statement = connection.prepare(counts_sql);
  if (!statement) return fail(statement.error());
  // Today's runs are those from today's date up to but not including tomorrow's. The comparison is
  // on text: a timestamp that begins with today's date sorts after the bare date and before the
  // next one.
  statement->bind_all(utc_date(now), utc_date(now + std::chrono::days(1)));
  // A SELECT made only of scalar subqueries gives exactly one row, even over empty tables, so only
  // an error has to be handled here.
  auto row = statement->step();
  if (!row) return fail(row.error());
  auto& r = *statement;
  const auto total_runs = r.integer(17);
  const auto successful_runs = r.integer(18);
  const auto xp = r.integer(11);
  // The success rate is a percentage with one decimal: 1 success in 3 runs gives 333.3, rounded to
  // 333, then 33.3. Without runs it is 0, which also avoids dividing by zero. The streak is worked
  // out from the stored streak, the last active date and today's local date.
  json stats{
      {"profile", {{"completeness", *profile_share}}},
      {"jobs",
       {{"saved", r.integer(0)},
        {"applied", r.integer(1)},
        {"interviewing", r.integer(2)},
        {"offered", r.integer(3)}}},
      {"resumes",
       {{"count", r.integer(4)}, {"lastUpdated", r.is_null(5) ? json(nullptr) : json(r.text(5))}}},
      {"coverLetters", {{"count", r.integer(6)}}},
      {"portfolio", {{"projectCount", r.integer(7)}}},
      {"interviews", {{"totalSessions", r.integer(8)}, {"averageScore", nullable_number(r, 9, 1)}}},
      {"skills", {{"mappedCount", r.integer(10)}}},
      {"gamification",
       {{"level", level_for_xp(xp).level},
        {"xp", xp},
        {"achievements", r.integer(14)},
        {"streak", current_streak(r.integer(12), r.optional_text(13), local_date(now))}}},
      {"ai", {{"chatMessages", r.integer(15)}, {"chatSessions", r.integer(16)}}},
      {"automation",
       {{"totalRuns", total_runs},
        {"successfulRuns", successful_runs},
        {"successRate", total_runs == 0 ? 0.0
                                        : std::round(1000.0 * static_cast<double>(successful_runs) /
                                                     static_cast<double>(total_runs)) /
                                              10.0},
        {"todayRuns", r.integer(19)}}},
  };
  // Steps past the single row and resets the statement. The columns behind r cannot be read after
  // this, so everything needed from them must already be in stats.
  if (auto done = statement->run(); !done) return fail(done.error());
  auto runs = recent_runs(connection);
  if (!runs) return fail(runs.error());
  stats["automation"]["recentRuns"] = std::move(*runs);
  return stats;
}

// Lays out the seven days first and then fills them in, so a day without activity still appears,
// with zeros.
Result<json> weekly_stats(Connection& connection, SystemTime now) {
  using namespace std::chrono;
  std::vector<std::string> dates;
  // Oldest first: the front is the lower bound for the queries and the back is today.
  for (int back = 6; back >= 0; --back) dates.push_back(utc_date(now - days(back)));
  std::map<std::string, json> by_day;
  json totals = json::object();
  for (const auto& date : dates) by_day[date] = json{{"date", date}};
  for (const auto& series : daily_series) {
    const std::string name(series.name);
    totals[name] = 0;
    // GROUP BY returns no row for a day without activity, so each day gets its zero before the
    // results are merged.
    for (auto& [date, day] : by_day) day[name] = 0;
    auto statement = connection.prepare(series.sql);
    if (!statement) return fail(statement.error());
    statement->bind_all(dates.front());
    while (true) {
      auto row = statement->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      auto day = by_day.find(statement->text(0));
      // The queries have no upper bound, so a row dated after today can come back. It has no day
      // here and is left out of the totals too, which keeps each total equal to the sum of its
      // seven days.
      if (day == by_day.end()) continue;
      day->second[name] = statement->integer(1);
      totals[name] = totals[name].get<std::int64_t>() + statement->integer(1);
    }
  }
  json days = json::array();
  // Follows the order of dates, so the answer runs from the oldest day to today.
  for (const auto& date : dates) days.push_back(by_day[date]);
  return json{{"from", dates.front()}, {"to", dates.back()}, {"days", days}, {"totals", totals}};
}

// Reads the single-number figures in one row, then adds the two groupings, whose number of rows
// depends on the data.
Result<json> career_stats(Connection& connection) {
  auto profile_share = workspace_profile_completeness(connection);
  if (!profile_share) return fail(profile_share.error());
  // The columns are read by position below, so their order must stay in step with the indexes.
  auto statement = connection.prepare(R"sql(
SELECT
  (SELECT coalesce(max(xp), 0) FROM gamification_progress),
  (SELECT coalesce(max(longest_streak), 0) FROM gamification_progress),
  (SELECT count(*) FROM achievements WHERE unlocked_at IS NOT NULL),
  (SELECT count(*) FROM job_applications),
  (SELECT count(*) FROM interview_sessions),
  (SELECT count(*) FROM interview_sessions WHERE status = 'completed'),
  (SELECT avg(score) FROM interview_sessions WHERE score IS NOT NULL),
  (SELECT max(score) FROM interview_sessions),
  (SELECT count(*) FROM skill_mappings),
  (SELECT count(*) FROM skill_mappings WHERE verified),
  (SELECT count(*) FROM resumes),
  (SELECT count(*) FROM cover_letters),
  (SELECT count(*) FROM portfolio_projects)
)sql");
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  auto& r = *statement;
  const auto standing = level_for_xp(r.integer(0));
  // nextLevelXp is null when level_for_xp names no next level. The progress keeps two decimals:
  // 0.666 becomes 66.6, then 67, then 0.67.
  json career{
      {"level", standing.level},
      {"xp", r.integer(0)},
      {"nextLevelXp", standing.next_level_xp ? json(*standing.next_level_xp) : json(nullptr)},
      {"levelProgress", std::round(standing.progress * 100.0) / 100.0},
      {"longestStreak", r.integer(1)},
      {"achievementsUnlocked", r.integer(2)},
      {"profileCompleteness", *profile_share},
      {"applications", {{"total", r.integer(3)}}},
      {"interviews",
       {{"totalSessions", r.integer(4)},
        {"completedSessions", r.integer(5)},
        {"averageScore", nullable_number(r, 6, 1)},
        {"bestScore", nullable_number(r, 7, 1)}}},
      {"skills", {{"mappedCount", r.integer(8)}, {"verifiedCount", r.integer(9)}}},
      {"assets",
       {{"resumes", r.integer(10)},
        {"coverLetters", r.integer(11)},
        {"portfolioProjects", r.integer(12)}}},
  };
  // The row is used up here; the groupings below go into the objects already built from it.
  if (auto done = statement->run(); !done) return fail(done.error());
  auto by_status =
      count_by(connection, "SELECT status, count(*) FROM job_applications GROUP BY status");
  if (!by_status) return fail(by_status.error());
  career["applications"]["byStatus"] = std::move(*by_status);
  auto by_category =
      count_by(connection, "SELECT category, count(*) FROM skill_mappings GROUP BY category");
  if (!by_category) return fail(by_category.error());
  career["skills"]["byCategory"] = std::move(*by_category);
  return career;
}

}  // namespace korvane::server
