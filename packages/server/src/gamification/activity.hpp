#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Connection;

// Categories of actions; they are also the categories of daily challenges.
namespace action_category {
inline constexpr std::string_view job_search = "job_search";
inline constexpr std::string_view profile = "profile";
inline constexpr std::string_view skill_building = "skill_building";
inline constexpr std::string_view social = "social";
inline constexpr std::string_view engagement = "engagement";
}  // namespace action_category

// Actions the server records itself (the client's XP reasons are recorded under their own
// names). Their names are what the dashboard's activity feed classifies.
namespace actions {
inline constexpr std::string_view job_saved = "job_saved";
inline constexpr std::string_view job_applied = "job_applied";
inline constexpr std::string_view jobs_refreshed = "jobs_refreshed";
inline constexpr std::string_view jobs_matched = "jobs_matched";
inline constexpr std::string_view challenge_completed = "challenge_completed";
inline constexpr std::string_view achievement_unlocked = "achievement_unlocked";
inline constexpr std::string_view profile_updated = "profile_updated";
inline constexpr std::string_view studio_created = "studio_created";
inline constexpr std::string_view studio_updated = "studio_updated";
inline constexpr std::string_view automation_run_completed = "automation_run_completed";
}  // namespace actions

struct Action {
  std::string_view action;
  std::string_view category;
  std::int64_t xp = 0;
  std::optional<std::string> subject;  // what it was about: a job id, a challenge id…
};

struct ActionOutcome {
  std::int64_t xp = 0;  // total after the action, achievements included
  std::int64_t xp_awarded = 0;
  int level_before = 1;
  int level_after = 1;
  std::vector<std::string> unlocked_achievements;
};

// Appends the action to the history, adds its XP to the progress, moves the streak (one
// active calendar day after another) and unlocks the achievements it earns, each of which
// adds its own reward and history entry. Call it inside the write transaction of the change
// it records, so the history never tells of a change that was rolled back.
Result<ActionOutcome> record_action(Connection& connection, const Action& action, SystemTime now);

// Whether the history holds this action about this subject (any subject when none is given),
// at or after `since` (an ISO-8601 UTC time) when that is given.
Result<bool> action_recorded(Connection& connection, std::string_view action,
                             std::optional<std::string_view> subject,
                             std::optional<std::string_view> since = std::nullopt);

// Whether the user has done anything yet: an action in the history or any XP. A workspace
// without either is brand new.
Result<bool> has_progress(Connection& connection);

// The streak as it stands on `today`: the stored count while the last active day is today or
// yesterday, 0 once a day was missed.
std::int64_t current_streak(std::int64_t stored, const std::optional<std::string>& last_active,
                            const std::string& today);

}  // namespace korvane::server
