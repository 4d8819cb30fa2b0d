#include "gamification/achievements.hpp"

#include <array>
#include <map>

#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
using enum AchievementMetric;

constexpr std::array<AchievementDefinition, 12> definitions{{
    {"first-save", "First Bookmark", "Save your first job.", "🔖", "progress", "common", 10,
     jobs_saved, 1},
    {"shortlist-10", "Shortlist Builder", "Save 10 different jobs.", "📚", "progress", "rare", 50,
     jobs_saved, 10},
    {"first-application", "First Application", "Record your first job application.", "📨",
     "milestone", "common", 25, applications, 1},
    {"applications-10", "Application Machine", "Record 10 job applications.", "🚀", "milestone",
     "epic", 100, applications, 10},
    {"fresh-feed", "Feed Keeper", "Refresh the job feed from your sources.", "🔄", "progress",
     "common", 10, refreshes, 1},
    {"ai-match", "AI Matchmaker", "Score jobs against your resume with AI.", "🤖", "skill",
     "rare", 30, jobs_matched, 1},
    {"first-challenge", "Challenge Accepted", "Complete a daily challenge.", "🎯", "progress",
     "common", 20, challenges_completed, 1},
    {"challenges-10", "Daily Devotee", "Complete 10 daily challenges.", "🏅", "progress", "rare",
     75, challenges_completed, 10},
    {"streak-3", "On a Roll", "Stay active three days in a row.", "🔥", "special", "common", 30,
     streak, 3},
    {"streak-7", "Week Warrior", "Stay active seven days in a row.", "⚡", "special", "rare", 75,
     streak, 7},
    {"level-5", "Rising Talent", "Reach level 5.", "⭐", "milestone", "epic", 100, level, 5},
    {"level-10", "Studio Legend", "Reach level 10.", "👑", "milestone", "legendary", 250, level, 10},
}};

}  // namespace

std::span<const AchievementDefinition> achievement_definitions() {
  return definitions;
}

std::int64_t AchievementMetrics::value(AchievementMetric metric) const {
  switch (metric) {
    case AchievementMetric::jobs_saved:
      return jobs_saved;
    case AchievementMetric::applications:
      return applications;
    case AchievementMetric::challenges_completed:
      return challenges_completed;
    case AchievementMetric::streak:
      return streak;
    case AchievementMetric::level:
      return level;
    case AchievementMetric::jobs_matched:
      return jobs_matched;
    case AchievementMetric::refreshes:
      return refreshes;
  }
  return 0;
}

Result<AchievementMetrics> read_achievement_metrics(Connection& connection, std::int64_t streak,
                                                    std::int64_t level) {
  auto statement = connection.prepare(R"sql(
SELECT
  (SELECT count(DISTINCT subject) FROM activity_events WHERE action = 'job_saved'),
  (SELECT count(*) FROM job_applications),
  (SELECT count(*) FROM activity_events WHERE action = 'challenge_completed'),
  (SELECT count(*) FROM activity_events WHERE action = 'jobs_matched'),
  (SELECT count(*) FROM activity_events WHERE action = 'jobs_refreshed')
)sql");
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  AchievementMetrics metrics{.jobs_saved = statement->integer(0),
                             .applications = statement->integer(1),
                             .challenges_completed = statement->integer(2),
                             .streak = streak,
                             .level = level,
                             .jobs_matched = statement->integer(3),
                             .refreshes = statement->integer(4)};
  if (auto done = statement->run(); !done) return fail(done.error());
  return metrics;
}

Result<std::vector<std::string>> unlocked_achievement_ids(Connection& connection) {
  // A row is written when its achievement unlocks, so unlocks of one millisecond (two quick
  // actions) keep their order through the row order.
  auto statement = connection.prepare(
      "SELECT id FROM achievements WHERE unlocked_at IS NOT NULL ORDER BY unlocked_at, rowid");
  if (!statement) return fail(statement.error());
  std::vector<std::string> ids;
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return ids;
    ids.push_back(statement->text(0));
  }
}

Outcome store_unlock(Connection& connection, const AchievementDefinition& achievement,
                     const std::string& unlocked_at) {
  auto statement = connection.prepare(R"sql(
INSERT INTO achievements (id, name, description, icon, category, rarity, xp_reward, unlocked_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
ON CONFLICT (id) DO UPDATE SET unlocked_at = coalesce(unlocked_at, excluded.unlocked_at)
)sql");
  if (!statement) return fail(statement.error());
  return statement
      ->bind_all(achievement.id, achievement.name, achievement.description, achievement.icon,
                 achievement.category, achievement.rarity, achievement.xp_reward, unlocked_at)
      .run();
}

Result<json> achievements_answer(Connection& connection) {
  auto statement =
      connection.prepare("SELECT id, unlocked_at FROM achievements WHERE unlocked_at IS NOT NULL");
  if (!statement) return fail(statement.error());
  std::map<std::string, std::string> unlocked;
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    unlocked[statement->text(0)] = statement->text(1);
  }
  json list = json::array();
  for (const auto& definition : definitions) {
    json item{{"id", definition.id},
              {"name", definition.name},
              {"description", definition.description},
              {"icon", definition.icon},
              {"iconType", "emoji"},
              {"category", definition.category},
              {"rarity", definition.rarity},
              {"xpReward", definition.xp_reward},
              {"unlocked", false},
              {"hidden", false}};
    if (auto found = unlocked.find(std::string(definition.id)); found != unlocked.end()) {
      item["unlocked"] = true;
      item["unlockedAt"] = found->second;
    }
    list.push_back(std::move(item));
  }
  return list;
}

}  // namespace korvane::server
