#include "gamification/xp_rules.hpp"

#include <array>

#include "core/json_fields.hpp"
#include "gamification/activity.hpp"
#include "gamification/levels.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::array<XpRule, 6> rules{{
    {"pipeline_job_search", 15, "job_search", true},
    {"pipeline_scraper_studios", 20, "engagement", true},
    {"pipeline_scraper_jobs", 25, "job_search", true},
    {"pipeline_resume_save", 20, "profile", true},
    {"pipeline_resume_enhance", 35, "profile", true},
    {"skills_ai_analysis_completed", 35, "skill_building", false},
}};

Result<std::int64_t> current_xp(Connection& connection) {
  auto statement = connection.prepare("SELECT coalesce(max(xp), 0) FROM gamification_progress");
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  return statement->integer(0);
}

}  // namespace

std::span<const XpRule> xp_rules() {
  return rules;
}

Result<const XpRule*> validate_xp_award(const json& body) {
  JsonFields fields(body);
  static constexpr std::array<std::string_view, 2> keys{"amount", "reason"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  auto reason = fields.required_text("reason", 100);
  if (!reason) return fail(reason.error());
  const XpRule* rule = nullptr;
  for (const auto& candidate : rules) {
    if (candidate.reason == *reason) rule = &candidate;
  }
  if (rule == nullptr)
    return fail(Status::invalid("reason " + *reason + " is not a known XP reason"));
  auto amount = fields.integer("amount", 1, 1000);
  if (!amount) return fail(amount.error());
  if (!*amount) return fail(Status::invalid("amount is required"));
  if (**amount != rule->amount) {
    return fail(
        Status::invalid("amount for " + *reason + " must be " + std::to_string(rule->amount)));
  }
  return rule;
}

Result<json> award_xp(Connection& connection, const XpRule& rule, SystemTime now) {
  json answer{{"reason", rule.reason}, {"awarded", false}, {"amount", 0}};
  if (rule.once_per_day) {
    const auto day_start = local_day_start(local_date(now)).value_or(now);
    auto granted = action_recorded(connection, rule.reason, std::nullopt, iso8601(day_start));
    if (!granted) return fail(granted.error());
    if (*granted) {
      auto xp = current_xp(connection);
      if (!xp) return fail(xp.error());
      answer["xp"] = *xp;
      answer["level"] = level_for_xp(*xp).level;
      answer["leveledUp"] = false;
      answer["unlockedAchievements"] = json::array();
      answer["message"] = "Already awarded today";
      return answer;
    }
  }
  auto recorded = record_action(
      connection, {.action = rule.reason, .category = rule.category, .xp = rule.amount}, now);
  if (!recorded) return fail(recorded.error());
  answer["awarded"] = true;
  answer["amount"] = rule.amount;
  answer["xp"] = recorded->xp;
  answer["level"] = recorded->level_after;
  answer["leveledUp"] = recorded->level_after > recorded->level_before;
  answer["unlockedAchievements"] = recorded->unlocked_achievements;
  return answer;
}

}  // namespace korvane::server
