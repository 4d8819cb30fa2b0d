#include <chrono>

#include "gamification/achievements.hpp"
#include "gamification/challenges.hpp"
#include "gamification/progress.hpp"
#include "gamification/xp_rules.hpp"
#include "routes/routes.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

RouteDoc gamification_doc(std::string summary, std::string operation_id, std::string description,
                          std::optional<json> body_example = std::nullopt) {
  return documented("Gamification", std::move(summary), std::move(operation_id),
                    std::move(description), std::move(body_example));
}

// A read answered in the { data } envelope, computed at the time of the request.
Handler reading(Database& database, Result<json> (*compute)(Connection&, SystemTime)) {
  return [&database, compute](const RequestContext&) {
    return data_answer(database.read([&](Connection& connection) {
      return compute(connection, std::chrono::system_clock::now());
    }));
  };
}

}  // namespace

void add_gamification_routes(Router& router, AppContext& app) {
  Database& database = app.database;
  router.add({.method = Method::get,
              .pattern = "/api/gamification/progress",
              .doc = gamification_doc(
                  "Progress", "gamificationProgress",
                  "XP, level, streaks, unlocked achievements, completed daily challenges and "
                  "stats with the action history (last 50 actions, oldest first)."),
              .handler = reading(database, progress_answer)});
  router.add({.method = Method::post,
              .pattern = "/api/gamification/award-xp",
              .doc = gamification_doc(
                  "Award XP", "gamificationAwardXp",
                  "Grants a known XP award: pipeline_job_search 15, pipeline_scraper_studios 20, "
                  "pipeline_scraper_jobs 25, pipeline_resume_save 20, pipeline_resume_enhance 35 "
                  "(each once a day; again the same day answers awarded false) and "
                  "skills_ai_analysis_completed 35 (every time).",
                  json{{"amount", 15}, {"reason", "pipeline_job_search"}}),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                auto rule = validate_xp_award(*body);
                if (!rule) return fail(rule.error());
                return data_answer(database.write([&](Connection& connection) {
                  return award_xp(connection, **rule, std::chrono::system_clock::now());
                }));
              }});
  router.add({.method = Method::get,
              .pattern = "/api/gamification/achievements",
              .doc = gamification_doc("Achievements", "gamificationAchievements",
                                      "Every achievement with unlocked and unlockedAt."),
              .handler = [&database](const RequestContext&) {
                return data_answer(database.read(achievements_answer));
              }});
  router.add({.method = Method::get,
              .pattern = "/api/gamification/challenges",
              .doc = gamification_doc("Daily challenges", "gamificationChallenges",
                                      "Today's three challenges (local calendar day) with their "
                                      "progress from today's actions: { challenges, date }."),
              .handler = [&database](const RequestContext&) {
                // Writes: the day's challenges are created on first use.
                return data_answer(database.write([](Connection& connection) {
                  return daily_challenges_answer(connection, std::chrono::system_clock::now());
                }));
              }});
  router.add(
      {.method = Method::post,
       .pattern = "/api/gamification/challenges/{id}/complete",
       .doc = gamification_doc("Complete a challenge", "gamificationCompleteChallenge",
                               "Claims a challenge of today whose goal is reached and grants its "
                               "XP; 409 when it is completed, expired or not reached yet."),
       .handler = [&database](const RequestContext& context) {
         const std::string id(context.param("id"));
         return data_answer(database.write([&](Connection& connection) {
           return complete_challenge(connection, id, std::chrono::system_clock::now());
         }));
       }});
  router.add({.method = Method::get,
              .pattern = "/api/gamification/weekly",
              .doc = gamification_doc("Weekly trend", "gamificationWeekly",
                                      "The last seven days: XP earned, actions, challenges "
                                      "completed and the top category (null without actions)."),
              .handler = reading(database, weekly_answer)});
  router.add({.method = Method::get,
              .pattern = "/api/gamification/monthly",
              .doc = gamification_doc("Monthly stats", "gamificationMonthly",
                                      "This calendar month: XP, levels gained, achievements, "
                                      "challenges, actions and the current streak."),
              .handler = reading(database, monthly_answer)});
}

}  // namespace korvane::server
