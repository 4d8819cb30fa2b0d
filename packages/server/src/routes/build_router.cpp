/*
 * Builds the server's route table: each group adds its routes to one Router and gets the same
 * AppContext. The helpers below are for those groups: documented starts a route's documentation,
 * and json_answer and data_answer turn a Result into a response, passing an error on unchanged.
 */
#include "routes/routes.hpp"

namespace korvane::server {

Router build_router(AppContext& app) {
  Router router;
  add_health_routes(router, app);
  add_auth_routes(router, app);
  add_settings_routes(router, app);
  add_user_routes(router, app);
  add_stats_routes(router, app);
  add_search_routes(router, app);
  add_backup_routes(router, app);
  add_jobs_routes(router, app);
  add_studios_routes(router, app);
  add_gamification_routes(router, app);
  add_ai_routes(router, app);
  add_interview_routes(router, app);
  add_speech_routes(router, app);
  add_resumes_routes(router, app);
  add_cover_letters_routes(router, app);
  add_portfolio_routes(router, app);
  add_skills_routes(router, app);
  add_automation_routes(router, app);
  add_scraper_routes(router, app);
  // Has to stay last: it writes the OpenAPI document from the table as it stands, so a group added
  // after it would be served but not described.
  add_docs_routes(router, app);
  return router;
}

RouteDoc documented(std::string tag, std::string summary, std::string operation_id,
                    std::string description) {
  return {.tag = std::move(tag),
          .summary = std::move(summary),
          .operation_id = std::move(operation_id),
          .description = std::move(description)};
}

nlohmann::json deleted_schema() {
  return schema::object({{"deleted", schema::boolean()}, {"id", schema::text()}},
                        {"deleted", "id"});
}

Result<HttpResponse> json_answer(Result<nlohmann::json> result) {
  if (!result) return fail(result.error());
  return json_response(*result);
}

// A result of [] is sent as {"data": []}.
Result<HttpResponse> data_answer(Result<nlohmann::json> result) {
  if (!result) return fail(result.error());
  return json_response({{"data", std::move(*result)}});
}

}  // namespace korvane::server
