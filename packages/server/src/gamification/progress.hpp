#pragma once

#include <nlohmann/json.hpp>

#include "core/clock.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Connection;

// GET /api/gamification/progress: { xp, level, xpForNextLevel (absent at the top level),
// levelProgress, achievements (unlocked ids), dailyChallenges (date → completed ids, last 30
// days), currentStreak and streak (0 once a day was missed), longestStreak, lastActiveDate,
// stats: { counts…, actionHistory: the last 50 actions, oldest first } }.
Result<nlohmann::json> progress_answer(Connection& connection, SystemTime now);

// GET /api/gamification/weekly: the seven local days ending today: { challengesCompleted,
// xpEarned, actionsCount, topCategory (null without actions), from, to }.
Result<nlohmann::json> weekly_answer(Connection& connection, SystemTime now);

// GET /api/gamification/monthly: the current local calendar month: { totalXP (earned this
// month), levelsGained, achievementsUnlocked, challengesCompleted, actionsCount, streakDays,
// month }.
Result<nlohmann::json> monthly_answer(Connection& connection, SystemTime now);

}  // namespace korvane::server
