#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "core/clock.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Connection;

// An XP award the client may ask for: its reason, fixed amount and category. Pipeline
// milestones count once per calendar day: the client asks once per session, and a reload
// must not turn the same milestone into XP again and again.
struct XpRule {
  std::string_view reason;
  std::int64_t amount;
  std::string_view category;
  bool once_per_day;
};

std::span<const XpRule> xp_rules();

// Checks { amount, reason }: the reason must be a known one and the amount its amount.
// Fails naming the field.
Result<const XpRule*> validate_xp_award(const nlohmann::json& body);

// Grants the award (recorded under the reason's name) unless a once-a-day award was granted
// today already; { awarded, reason, amount, xp, level, leveledUp, unlockedAchievements }.
Result<nlohmann::json> award_xp(Connection& connection, const XpRule& rule, SystemTime now);

}  // namespace korvane::server
