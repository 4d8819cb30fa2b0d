#include <array>
#include <chrono>

#include "core/json_fields.hpp"
#include "jobs/job_match.hpp"
#include "routes/routes.hpp"

namespace korvane::server {

void add_ai_routes(Router& router, AppContext& app) {
  Database& database = app.database;
  AiService& ai = app.ai;
  router.add(
      {.method = Method::post,
       .pattern = "/api/ai/match-jobs",
       .doc = documented("AI", "Match jobs to a resume", "aiMatchJobs",
                         "Scores the best candidate jobs against the resume with the AI provider "
                         "routed for jobMatch and stores matchScore (0-100) with a breakdown "
                         "(skills, experience, location); recommendations then carry them. 503 "
                         "with the reason when the provider is not configured or cannot be "
                         "reached.")
                  .accepts(schema::object({{"resumeId", schema::text(1, 200)}}, {"resumeId"}),
                           {{"resumeId", "resume-1"}})
                  .answers(schema::object(
                      {{"resumeId", schema::text()},
                       {"provider", schema::text()},
                       {"model", schema::text()},
                       {"matched", schema::integer()},
                       {"matches",
                        schema::list(schema::object(
                            {{"jobId", schema::text()},
                             {"score", schema::integer(0, 100)},
                             {"breakdown", schema::object({{"skills", schema::number()},
                                                           {"experience", schema::number()},
                                                           {"location", schema::number()}})},
                             {"summary", schema::text()}},
                            {"jobId", "score"}))}},
                      {"resumeId", "matched", "matches"}))
                  .fails(404, "No resume has this id")
                  .fails(503, "The jobMatch provider is not configured or cannot be reached"),
       .handler = [&database, &ai](const RequestContext& context) -> Result<HttpResponse> {
         auto body = context.object_body();
         if (!body) return fail(body.error());
         JsonFields fields(*body);
         static constexpr std::array<std::string_view, 1> keys{"resumeId"};
         if (auto known = fields.only(keys); !known) return fail(known.error());
         auto resume_id = fields.required_text("resumeId", 200);
         if (!resume_id) return fail(resume_id.error());
         return json_answer(match_jobs(database, ai, *resume_id, std::chrono::system_clock::now()));
       }});
}

}  // namespace korvane::server
