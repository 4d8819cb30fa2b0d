#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "core/clock.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Connection;

// A kind of daily challenge: done when the day's history holds `goal` different actions of
// the listed kinds ("*" counts every career action, rewards aside).
struct ChallengeTemplate {
  std::string_view key;
  std::string_view name;
  std::string_view description;
  std::string_view icon;
  std::string_view category;  // profile, job_search, skill_building, social, engagement
  std::int64_t xp_reward;
  std::int64_t goal;
  std::array<std::string_view, 2> actions;
};

// The three challenges of a local calendar date (YYYY-MM-DD): one job-search, one growth and
// one engagement challenge, each slot rotating day by day.
std::array<const ChallengeTemplate*, 3> challenges_of_day(const std::string& date);

// Every template there is, slot by slot.
std::span<const ChallengeTemplate> challenge_templates();

// GET /api/gamification/challenges: { challenges: [...], date }. Creates the day's
// challenges on first use and brings their progress up to date with the day's history. A
// workspace where nothing was done yet (no action, no XP) has no challenges.
Result<nlohmann::json> daily_challenges_answer(Connection& connection, SystemTime now);

// POST /api/gamification/challenges/{id}/complete: claims a challenge of today whose goal is
// reached, grants its XP and records challenge_completed. not_found for an unknown id;
// conflict when it is completed already, belongs to another day or is not yet reached.
Result<nlohmann::json> complete_challenge(Connection& connection, std::string_view id,
                                          SystemTime now);

}  // namespace korvane::server
