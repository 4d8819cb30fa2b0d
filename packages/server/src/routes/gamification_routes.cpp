/*
 * Registers the gamification routes for progress, XP awards, achievements, daily challenges and
 * the weekly and monthly figures. Handlers pick a database read or write, hand the connection and
 * mostly the current time to a function of the gamification module, and wrap its result with
 * data_answer in a { data } envelope. Reads that need only a connection and the time share the
 * reading helper; the others have handlers of their own. The handlers keep a reference to the
 * database, which must outlive the router.
 */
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

RouteDoc gamification_doc(std::string summary, std::string operation_id,
                          std::string description) {
  return documented("Gamification", std::move(summary), std::move(operation_id),
                    std::move(description));
}

// Only id, name and unlocked are listed as required, so a client has to cope with a missing
// unlockedAt or icon.
json achievement_schema() {
  return schema::object({{"id", schema::text()},
                         {"name", schema::text()},
                         {"description", schema::text()},
                         {"icon", schema::text()},
                         {"iconType", schema::text()},
                         {"category", schema::text()},
                         {"rarity", schema::text()},
                         {"xpReward", schema::integer()},
                         {"unlocked", schema::boolean()},
                         {"unlockedAt", schema::date_time()},
                         {"hidden", schema::boolean()}},
                        {"id", "name", "unlocked"});
}

// goal, progress and completed are required because a client needs all three to show a challenge:
// with goal 3 and progress 3 it may still be unclaimed, since completing is a separate request.
json challenge_schema() {
  return schema::object({{"id", schema::text()},
                         {"name", schema::text()},
                         {"description", schema::text()},
                         {"icon", schema::text()},
                         {"iconType", schema::text()},
                         {"category", schema::text()},
                         {"xpReward", schema::integer()},
                         {"goal", schema::integer()},
                         {"progress", schema::integer()},
                         {"completed", schema::boolean()}},
                        {"id", "name", "goal", "progress", "completed"});
}

// levelProgress is a fraction, so 0.25 means a quarter of the way and not 25. dailyChallenges is
// keyed by day, each day holding a list of challenge ids. An action's category may be null, and
// only xp and level are required at the top.
json progress_schema() {
  return schema::object({{"id", schema::text()},
                         {"xp", schema::integer()},
                         {"level", schema::integer()},
                         {"levelProgress", schema::number("0 to 1")},
                         {"achievements", schema::list(schema::text())},
                         {"dailyChallenges",
                          schema::map_of(schema::list(schema::text()),
                                         "Ids of the challenges completed, by day (YYYY-MM-DD)")},
                         {"currentStreak", schema::integer()},
                         {"streak", schema::integer()},
                         {"longestStreak", schema::integer()},
                         {"stats",
                          schema::object({{"actionHistory",
                                           schema::list(schema::object(
                                               {{"action", schema::text()},
                                                {"timestamp", schema::date_time()},
                                                {"xp", schema::integer()},
                                                {"category", schema::nullable(schema::text())}}))}},
                                         {"actionHistory"})}},
                        {"xp", "level"});
}

// A read answered in the { data } envelope, computed at the time of the request.
Handler reading(Database& database, Result<json> (*compute)(Connection&, SystemTime)) {
  // The outer lambda is stored in the route and outlives this call, so it copies the function
  // pointer and refers only to the database. The inner one may capture by reference because the
  // read finishes before data_answer gets its result.
  return [&database, compute](const RequestContext&) {
    return data_answer(database.read([&](Connection& connection) {
      // The clock is read for each request and not when the route is added; otherwise streaks and
      // the weekly and monthly periods would stay at the time the server started.
      return compute(connection, std::chrono::system_clock::now());
    }));
  };
}

}  // namespace

void add_gamification_routes(Router& router, AppContext& app) {
  // These names are the ones that schema::ref uses below; renaming one here means renaming its
  // references too.
  router.add_schema("Achievement", achievement_schema());
  router.add_schema("DailyChallenge", challenge_schema());
  Database& database = app.database;
  router.add({.method = Method::get,
              .pattern = "/api/gamification/progress",
              .doc = gamification_doc(
                  "Progress", "gamificationProgress",
                  "XP, level, streaks, unlocked achievements, completed daily challenges and "
                  "stats with the action history (last 50 actions, oldest first).")
                         .answers(schema::data_envelope(progress_schema())),
              .handler = reading(database, progress_answer)});
  // The schema requires only reason, awarded and amount in the answer, so clients should not count
  // on xp, level or leveledUp being there, for instance when a repeated award answers awarded
  // false.
  router.add({.method = Method::post,
              .pattern = "/api/gamification/award-xp",
              .doc = gamification_doc(
                  "Award XP", "gamificationAwardXp",
                  "Grants a known XP award: pipeline_job_search 15, pipeline_scraper_studios 20, "
                  "pipeline_scraper_jobs 25, pipeline_resume_save 20, pipeline_resume_enhance 35 "
                  "(each once a day; again the same day answers awarded false) and "
                  "skills_ai_analysis_completed 35 (every time).")
                         .accepts(schema::object({{"amount", schema::integer()},
                                                  {"reason", schema::text()}},
                                                 {"amount", "reason"}),
                                  {{"amount", 15}, {"reason", "pipeline_job_search"}})
                         .answers(schema::data_envelope(schema::object(
                             {{"reason", schema::text()},
                              {"awarded", schema::boolean()},
                              {"amount", schema::integer()},
                              {"xp", schema::integer()},
                              {"level", schema::integer()},
                              {"leveledUp", schema::boolean()},
                              {"unlockedAchievements", schema::list(schema::any_object())},
                              {"message", schema::text()}},
                             {"reason", "awarded", "amount"}))),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                // The body is matched to a known award before any write starts, for example amount
                // 15 with reason pipeline_job_search. A body that fails here never reaches
                // award_xp.
                auto rule = validate_xp_award(*body);
                if (!rule) return fail(rule.error());
                // award_xp runs inside a single write, so looking up an earlier award of the day
                // and granting a new one share one connection.
                return data_answer(database.write([&](Connection& connection) {
                  // The first dereference unwraps the Result and the second reaches the rule
                  // itself. award_xp works from that rule, not from the raw request body.
                  return award_xp(connection, **rule, std::chrono::system_clock::now());
                }));
              }});
  router.add({.method = Method::get,
              .pattern = "/api/gamification/achievements",
              .doc = gamification_doc("Achievements", "gamificationAchievements",
                                      "Every achievement with unlocked and unlockedAt.")
                         .answers(schema::data_envelope(schema::list(schema::ref("Achievement")))),
              .handler = [&database](const RequestContext&) {
                // achievements_answer takes no time argument, so it does not fit the signature
                // that reading expects and is passed to the read directly.
                return data_answer(database.read(achievements_answer));
              }});
  // This GET cannot use the reading helper, which opens a database read, because its answer may
  // have to store the day's challenges first.
  router.add({.method = Method::get,
              .pattern = "/api/gamification/challenges",
              .doc = gamification_doc("Daily challenges", "gamificationChallenges",
                                      "Today's three challenges (local calendar day) with their "
                                      "progress from today's actions: { challenges, date }.")
                         .answers(schema::data_envelope(schema::object(
                             {{"challenges", schema::list(schema::ref("DailyChallenge"))},
                              {"date", schema::text("YYYY-MM-DD")}},
                             {"challenges", "date"}))),
              .handler = [&database](const RequestContext&) {
                // Writes: the day's challenges are created on first use.
                return data_answer(database.write([](Connection& connection) {
                  // The current time decides which day's challenges are answered, so the first
                  // request after midnight moves on to a new day.
                  return daily_challenges_answer(connection, std::chrono::system_clock::now());
                }));
              }});
  // The challenge is named by the path alone, so the route takes no body. Reaching the goal does
  // not grant the XP by itself; this request claims it, and a second claim of the same challenge
  // is answered with 409.
  router.add(
      {.method = Method::post,
       .pattern = "/api/gamification/challenges/{id}/complete",
       .doc = gamification_doc("Complete a challenge", "gamificationCompleteChallenge",
                               "Claims a challenge of today whose goal is reached and grants its "
                               "XP; 409 when it is completed, expired or not reached yet.")
                  .takes_no_body()
                  .answers(schema::data_envelope(schema::object(
                      {{"challenge", schema::ref("DailyChallenge")},
                       {"xpAwarded", schema::integer()},
                       {"xp", schema::integer()},
                       {"unlockedAchievements", schema::list(schema::any_object())}},
                      {"challenge", "xpAwarded"})))
                  .fails(404, "No challenge of today has this id")
                  .fails(409, "The challenge is completed, expired or not reached"),
       .handler = [&database](const RequestContext& context) {
         // The id is copied into a string that lives until the write below is done, since the
         // callback refers to it.
         const std::string id(context.param("id"));
         // The 404 and 409 cases come back as errors from complete_challenge, and data_answer
         // passes them on without an envelope.
         return data_answer(database.write([&](Connection& connection) {
           return complete_challenge(connection, id, std::chrono::system_clock::now());
         }));
       }});
  // topCategory is null in a week without actions, so it is declared nullable; a plain text type
  // would make that answer contradict the document.
  router.add({.method = Method::get,
              .pattern = "/api/gamification/weekly",
              .doc = gamification_doc("Weekly trend", "gamificationWeekly",
                                      "The last seven days: XP earned, actions, challenges "
                                      "completed and the top category (null without actions).")
                         .answers(schema::data_envelope(schema::object(
                             {{"from", schema::text()},
                              {"to", schema::text()},
                              {"challengesCompleted", schema::integer()},
                              {"xpEarned", schema::integer()},
                              {"actionsCount", schema::integer()},
                              {"topCategory", schema::nullable(schema::text())}},
                             {"from", "to", "xpEarned"}))),
              .handler = reading(database, weekly_answer)});
  // Covers the calendar month, unlike the weekly route's rolling seven days: on the 2nd it counts
  // two days at most. weekly_answer and monthly_answer share one signature, which lets both go
  // through reading.
  router.add({.method = Method::get,
              .pattern = "/api/gamification/monthly",
              .doc = gamification_doc("Monthly stats", "gamificationMonthly",
                                      "This calendar month: XP, levels gained, achievements, "
                                      "challenges, actions and the current streak.")
                         .answers(schema::data_envelope(schema::object(
                             {{"month", schema::text("YYYY-MM")},
                              {"totalXP", schema::integer()},
                              {"levelsGained", schema::integer()},
                              {"achievementsUnlocked", schema::integer()},
                              {"challengesCompleted", schema::integer()},
                              {"actionsCount", schema::integer()},
                              {"streakDays", schema::integer()}},
                             {"month", "totalXP"}))),
              .handler = reading(database, monthly_answer)});
}

}  // namespace korvane::server
