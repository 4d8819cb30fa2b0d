#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

// What an achievement counts.
enum class AchievementMetric {
  jobs_saved,            // distinct jobs ever saved
  applications,          // job applications recorded
  challenges_completed,  // daily challenges claimed
  streak,                // active days in a row
  level,
  jobs_matched,  // AI job-match runs
  refreshes,     // job feed refreshes
};

struct AchievementDefinition {
  std::string_view id;
  std::string_view name;
  std::string_view description;
  std::string_view icon;
  std::string_view category;  // progress, social, skill, special, milestone
  std::string_view rarity;    // common, rare, epic, legendary
  std::int64_t xp_reward;
  AchievementMetric metric;
  std::int64_t threshold;
};

// Every achievement there is, in the order they are shown. The achievements table holds a row
// only for those unlocked.
std::span<const AchievementDefinition> achievement_definitions();

struct AchievementMetrics {
  std::int64_t jobs_saved = 0;
  std::int64_t applications = 0;
  std::int64_t challenges_completed = 0;
  std::int64_t streak = 0;
  std::int64_t level = 1;
  std::int64_t jobs_matched = 0;
  std::int64_t refreshes = 0;

  std::int64_t value(AchievementMetric metric) const;
};

// The counts from the workspace; streak and level come from the caller, who holds them.
Result<AchievementMetrics> read_achievement_metrics(Connection& connection, std::int64_t streak,
                                                    std::int64_t level);

// Ids of the unlocked achievements, oldest first.
Result<std::vector<std::string>> unlocked_achievement_ids(Connection& connection);

// Stores the unlock of one achievement (nothing happens when it is already unlocked).
Outcome store_unlock(Connection& connection, const AchievementDefinition& achievement,
                     const std::string& unlocked_at);

// GET /api/gamification/achievements: every achievement with `unlocked` and `unlockedAt`.
Result<nlohmann::json> achievements_answer(Connection& connection);

}  // namespace korvane::server
