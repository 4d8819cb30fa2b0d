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

RouteDoc stats_doc(std::string summary, std::string operation_id, std::string description) {
  return {.tag = "Statistics",
          .summary = std::move(summary),
          .operation_id = std::move(operation_id),
          .description = std::move(description)};
}

}  // namespace

void add_stats_routes(Router& router, AppContext& app) {
  router.add({.method = Method::get,
              .pattern = "/api/stats/dashboard",
              .doc = stats_doc("Dashboard statistics", "statsDashboard",
                               "Counts across the workspace: profile completeness, jobs, "
                               "resumes, letters, portfolio, interviews, skills, XP, AI chat and "
                               "automation runs."),
              .handler = stats_handler(app.database, dashboard_stats)});
  router.add({.method = Method::get,
              .pattern = "/api/stats/weekly",
              .doc = stats_doc("Weekly activity", "statsWeekly",
                               "Per-day activity for the last seven days (UTC)."),
              .handler = stats_handler(app.database, weekly_stats)});
  router.add({.method = Method::get,
              .pattern = "/api/stats/career",
              .doc = stats_doc("Career progress", "statsCareer",
                               "Level standing, applications by status, interview results and "
                               "mapped skills."),
              .handler = stats_handler(app.database, career)});
}

}  // namespace korvane::server
