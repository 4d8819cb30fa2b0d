#pragma once

#include "app_context.hpp"
#include "docs/schema.hpp"
#include "http/router.hpp"

namespace korvane::server {

// One registration function per domain; each file under routes/ holds one domain's handlers.
void add_health_routes(Router& router, AppContext& app);
void add_auth_routes(Router& router, AppContext& app);
void add_settings_routes(Router& router, AppContext& app);
void add_user_routes(Router& router, AppContext& app);
void add_stats_routes(Router& router, AppContext& app);
void add_search_routes(Router& router, AppContext& app);
void add_backup_routes(Router& router, AppContext& app);
void add_jobs_routes(Router& router, AppContext& app);
void add_studios_routes(Router& router, AppContext& app);
void add_gamification_routes(Router& router, AppContext& app);
void add_ai_routes(Router& router, AppContext& app);
void add_interview_routes(Router& router, AppContext& app);
void add_speech_routes(Router& router, AppContext& app);
void add_resumes_routes(Router& router, AppContext& app);
void add_cover_letters_routes(Router& router, AppContext& app);
void add_portfolio_routes(Router& router, AppContext& app);
void add_skills_routes(Router& router, AppContext& app);
void add_automation_routes(Router& router, AppContext& app);
void add_scraper_routes(Router& router, AppContext& app);
// Last: the API document describes every route registered before it.
void add_docs_routes(Router& router, AppContext& app);

// A route's documentation under `tag`; chain accepts/answers/fails onto it (http/router.hpp).
RouteDoc documented(std::string tag, std::string summary, std::string operation_id,
                    std::string description);

// The answer of deleting a record: { deleted: true, id }.
nlohmann::json deleted_schema();

// Every route of the API, in the order above.
Router build_router(AppContext& app);

// Handlers answer JSON objects; this wraps a Result<json> into a 200 answer.
Result<HttpResponse> json_answer(Result<nlohmann::json> result);

// The same inside the { "data": … } envelope that statistics and gamification answers use.
Result<HttpResponse> data_answer(Result<nlohmann::json> result);

}  // namespace korvane::server
