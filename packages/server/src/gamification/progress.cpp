#include "gamification/progress.hpp"

#include <cmath>

#include "gamification/achievements.hpp"
#include "gamification/activity.hpp"
#include "gamification/levels.hpp"
#include "storage/database.hpp"
#include "stats/workspace_stats.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr int history_length = 50;
constexpr int challenge_days = 30;

struct Standing {
  std::int64_t xp = 0;
  std::int64_t streak = 0;  // as it stands today
  std::int64_t longest = 0;
  std::optional<std::string> last_active;
  std::optional<std::string> updated_at;
};

Result<Standing> read_standing(Connection& connection, const std::string& today) {
  auto statement = connection.prepare(
      "SELECT xp, current_streak, longest_streak, last_active_date, updated_at "
      "FROM gamification_progress WHERE id = 'default'");
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  Standing standing;
  if (!*row) return standing;
  standing.xp = statement->integer(0);
  standing.last_active = statement->optional_text(3);
  standing.streak = current_streak(statement->integer(1), standing.last_active, today);
  standing.longest = statement->integer(2);
  standing.updated_at = statement->optional_text(4);
  return standing;
}

Result<json> action_history(Connection& connection) {
  auto statement = connection.prepare(
      "SELECT action, created_at, xp, category FROM (SELECT * FROM activity_events "
      "ORDER BY created_at DESC, id DESC LIMIT ?1) ORDER BY created_at, id");
  if (!statement) return fail(statement.error());
  statement->bind(1, history_length);
  json history = json::array();
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return history;
    history.push_back({{"action", statement->text(0)},
                       {"timestamp", statement->text(1)},
                       {"xp", statement->integer(2)},
                       {"category", statement->is_null(3) ? json() : json(statement->text(3))}});
  }
}

constexpr std::string_view stats_sql = R"sql(
SELECT
  (SELECT count(*) FROM skill_mappings),
  (SELECT count(*) FROM portfolio_projects),
  (SELECT count(*) FROM job_applications),
  (SELECT count(*) FROM chat_sessions),
  (SELECT count(*) FROM resumes),
  (SELECT count(*) FROM cover_letters),
  (SELECT count(*) FROM saved_jobs),
  (SELECT count(*) FROM activity_events WHERE action = 'job_saved'),
  (SELECT coalesce(round(avg(score)), 0) FROM interview_sessions WHERE score IS NOT NULL),
  (SELECT count(*) FROM interview_sessions WHERE status = 'completed'),
  (SELECT count(DISTINCT category) FROM activity_events WHERE category IS NOT NULL),
  (SELECT count(*) FROM activity_events WHERE created_at >= ?1
     AND action <> 'achievement_unlocked'),
  (SELECT count(*) FROM studios),
  (SELECT count(*) FROM activity_events WHERE action = 'data_exported')
)sql";

Result<json> progress_stats(Connection& connection, const std::string& week_start,
                            std::int64_t streak) {
  auto completeness = workspace_profile_completeness(connection);
  if (!completeness) return fail(completeness.error());
  auto statement = connection.prepare(stats_sql);
  if (!statement) return fail(statement.error());
  statement->bind(1, week_start);
  auto row = statement->step();
  if (!row) return fail(row.error());
  const auto& r = *statement;
  json stats{{"profileComplete", std::lround(*completeness * 100)},
             {"skillsMapped", r.integer(0)},
             {"portfolioItems", r.integer(1)},
             {"jobApplications", r.integer(2)},
             {"chatSessions", r.integer(3)},
             {"resumesGenerated", r.integer(4)},
             {"coverLettersGenerated", r.integer(5)},
             {"savedJobs", r.integer(6)},
             {"jobsSaved", r.integer(7)},
             {"interviewScore", r.integer(8)},
             {"interviewsCompleted", r.integer(9)},
             {"featuresUsed", r.integer(10)},
             {"weeklyProgress", r.integer(11)},
             {"studiosExplored", r.integer(12)},
             {"dataExported", r.integer(13)},
             {"dailyStreak", streak},
             {"earlyLogin", 0},
             {"totalTimeSpent", 0}};
  if (auto done = statement->run(); !done) return fail(done.error());
  return stats;
}

Result<json> completed_by_day(Connection& connection, const std::string& since) {
  auto statement = connection.prepare(
      "SELECT json_extract(data, '$.date') AS day, id FROM challenges "
      "WHERE completed_at IS NOT NULL AND json_extract(data, '$.date') >= ?1 "
      "ORDER BY day, completed_at");
  if (!statement) return fail(statement.error());
  statement->bind(1, since);
  json days = json::object();
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return days;
    days[statement->text(0)].push_back(statement->text(1));
  }
}

struct PeriodCounts {
  std::int64_t xp = 0;
  std::int64_t actions = 0;
  std::int64_t challenges = 0;
};

Result<PeriodCounts> period_counts(Connection& connection, const std::string& since) {
  auto statement = connection.prepare(R"sql(
SELECT coalesce(sum(xp), 0),
       coalesce(sum(action <> 'achievement_unlocked'), 0),
       coalesce(sum(action = 'challenge_completed'), 0)
FROM activity_events WHERE created_at >= ?1
)sql");
  if (!statement) return fail(statement.error());
  statement->bind(1, since);
  auto row = statement->step();
  if (!row) return fail(row.error());
  return PeriodCounts{statement->integer(0), statement->integer(1), statement->integer(2)};
}

std::string start_of(const std::string& date, SystemTime fallback) {
  return iso8601(local_day_start(date).value_or(fallback));
}

}  // namespace

Result<json> progress_answer(Connection& connection, SystemTime now) {
  const auto today = local_date(now);
  auto standing = read_standing(connection, today);
  if (!standing) return fail(standing.error());
  const auto level = level_for_xp(standing->xp);
  auto unlocked = unlocked_achievement_ids(connection);
  if (!unlocked) return fail(unlocked.error());
  auto stats = progress_stats(connection, start_of(add_days(today, -6), now), standing->streak);
  if (!stats) return fail(stats.error());
  auto history = action_history(connection);
  if (!history) return fail(history.error());
  (*stats)["actionHistory"] = std::move(*history);
  auto daily = completed_by_day(connection, add_days(today, -(challenge_days - 1)));
  if (!daily) return fail(daily.error());
  json progress{{"id", "default"},
                {"xp", standing->xp},
                {"level", level.level},
                {"levelProgress", std::round(level.progress * 10000) / 10000},
                {"achievements", *unlocked},
                {"dailyChallenges", std::move(*daily)},
                {"currentStreak", standing->streak},
                {"streak", standing->streak},
                {"longestStreak", standing->longest},
                {"stats", std::move(*stats)}};
  if (level.next_level_xp) progress["xpForNextLevel"] = *level.next_level_xp;
  if (standing->last_active) progress["lastActiveDate"] = *standing->last_active;
  if (standing->updated_at) progress["updatedAt"] = *standing->updated_at;
  return progress;
}

Result<json> weekly_answer(Connection& connection, SystemTime now) {
  const auto today = local_date(now);
  const auto from = add_days(today, -6);
  const auto since = start_of(from, now);
  auto counts = period_counts(connection, since);
  if (!counts) return fail(counts.error());
  auto top = connection.prepare(R"sql(
SELECT category FROM activity_events
WHERE created_at >= ?1 AND action <> 'achievement_unlocked' AND category IS NOT NULL
GROUP BY category ORDER BY count(*) DESC, max(created_at) DESC LIMIT 1
)sql");
  if (!top) return fail(top.error());
  top->bind(1, since);
  auto row = top->step();
  if (!row) return fail(row.error());
  return json{{"from", from},
              {"to", today},
              {"challengesCompleted", counts->challenges},
              {"xpEarned", counts->xp},
              {"actionsCount", counts->actions},
              {"topCategory", *row ? json(top->text(0)) : json()}};
}

Result<json> monthly_answer(Connection& connection, SystemTime now) {
  const auto today = local_date(now);
  const auto since = start_of(today.substr(0, 8) + "01", now);
  auto counts = period_counts(connection, since);
  if (!counts) return fail(counts.error());
  auto standing = read_standing(connection, today);
  if (!standing) return fail(standing.error());
  auto achievements =
      connection.prepare("SELECT count(*) FROM achievements WHERE unlocked_at >= ?1");
  if (!achievements) return fail(achievements.error());
  achievements->bind(1, since);
  if (auto row = achievements->step(); !row) return fail(row.error());
  const auto levels_gained =
      level_for_xp(standing->xp).level -
      level_for_xp(std::max<std::int64_t>(0, standing->xp - counts->xp)).level;
  return json{{"month", today.substr(0, 7)},
              {"totalXP", counts->xp},
              {"levelsGained", levels_gained},
              {"achievementsUnlocked", achievements->integer(0)},
              {"challengesCompleted", counts->challenges},
              {"actionsCount", counts->actions},
              {"streakDays", standing->streak}};
}

}  // namespace korvane::server
