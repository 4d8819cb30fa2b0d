#include "routes/routes.hpp"
#include "stats/workspace_stats.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

// Statistics answers come wrapped as { data: … }, the envelope the statistics views expect.
Handler stats_handler(Database& database,
                      Result<nlohmann::json> (*compute)(Connection&, SystemTime)) {
  return [&database, compute](const RequestContext&) -> Result<HttpResponse> {
    return data_answer(database.read([&](Connection& connection) {
      return compute(connection, std::chrono::system_clock::now());
    }));
  };
}

Result<nlohmann::json> career(Connection& connection, SystemTime) {
  return career_stats(connection);
}

using nlohmann::json;

RouteDoc stats_doc(std::string summary, std::string operation_id, std::string description,
                   json data) {
  return documented("Statistics", std::move(summary), std::move(operation_id),
                    std::move(description))
      .answers(schema::data_envelope(std::move(data)));
}

json counts(std::initializer_list<std::string> names) {
  json properties = json::object();
  for (const auto& name : names) properties[name] = schema::integer();
  return {{"type", "object"}, {"properties", std::move(properties)}};
}

json dashboard_schema() {
  return schema::object(
      {{"profile", schema::object({{"completeness", schema::number("0 to 1")}})},
       {"jobs", counts({"saved", "applied", "interviewing", "offered"})},
       {"resumes", schema::object({{"count", schema::integer()},
                                   {"lastUpdated", schema::nullable(schema::date_time())}})},
       {"coverLetters", counts({"count"})},
       {"portfolio", counts({"projectCount"})},
       {"interviews", schema::object({{"totalSessions", schema::integer()},
                                      {"averageScore", schema::nullable(schema::number())}})},
       {"skills", counts({"mappedCount"})},
       {"gamification", counts({"level", "xp", "achievements", "streak"})},
       {"ai", counts({"chatMessages", "chatSessions"})},
       {"automation",
        schema::object({{"totalRuns", schema::integer()},
                        {"successfulRuns", schema::integer()},
                        {"successRate", schema::number()},
                        {"todayRuns", schema::integer()},
                        {"recentRuns", schema::list(schema::object({{"id", schema::text()},
                                                                    {"type", schema::text()},
                                                                    {"status", schema::text()},
                                                                    {"createdAt",
                                                                     schema::date_time()}}))}})}});
}

json weekly_schema() {
  return schema::object({{"from", schema::text("First day, YYYY-MM-DD")},
                         {"to", schema::text("Last day, YYYY-MM-DD")},
                         {"days", schema::list(schema::any_object("One day: date and counts"))},
                         {"totals", schema::any_object("Counts over the seven days")}},
                        {"from", "to", "days"});
}

json career_schema() {
  return schema::object(
      {{"level", schema::integer()},
       {"xp", schema::integer()},
       {"nextLevelXp", schema::nullable(schema::integer())},
       {"levelProgress", schema::number()},
       {"longestStreak", schema::integer()},
       {"achievementsUnlocked", schema::integer()},
       {"profileCompleteness", schema::number()},
       {"applications", schema::any_object("total and counts by status")},
       {"interviews", schema::object({{"totalSessions", schema::integer()},
                                      {"completedSessions", schema::integer()},
                                      {"averageScore", schema::nullable(schema::number())},
                                      {"bestScore", schema::nullable(schema::number())}})},
       {"skills", counts({"mappedCount", "verifiedCount"})},
       {"assets", counts({"resumes", "coverLetters", "portfolioProjects"})}},
      {"level", "xp"});
}

}  // namespace

void add_stats_routes(Router& router, AppContext& app) {
  router.add({.method = Method::get,
              .pattern = "/api/stats/dashboard",
              .doc = stats_doc("Dashboard statistics", "statsDashboard",
                               "Counts across the workspace: profile completeness, jobs, "
                               "resumes, letters, portfolio, interviews, skills, XP, AI chat and "
                               "automation runs.",
                               dashboard_schema()),
              .handler = stats_handler(app.database, dashboard_stats)});
  router.add({.method = Method::get,
              .pattern = "/api/stats/weekly",
              .doc = stats_doc("Weekly activity", "statsWeekly",
                               "Per-day activity for the last seven days (UTC).", weekly_schema()),
              .handler = stats_handler(app.database, weekly_stats)});
  router.add({.method = Method::get,
              .pattern = "/api/stats/career",
              .doc = stats_doc("Career progress", "statsCareer",
                               "Level standing, applications by status, interview results and "
                               "mapped skills.",
                               career_schema()),
              .handler = stats_handler(app.database, career)});
}

}  // namespace korvane::server
