#include <chrono>

#include "core/json_fields.hpp"
#include "routes/export_answers.hpp"
#include "routes/recorded_change.hpp"
#include "routes/routes.hpp"
#include "skills/skill_ai.hpp"
#include "skills/skill_insights.hpp"
#include "skills/skill_mapping_store.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

RouteDoc skills_doc(std::string summary, std::string operation_id, std::string description,
                    std::optional<json> body_example = std::nullopt) {
  return documented("Skills", std::move(summary), std::move(operation_id), std::move(description),
                    std::move(body_example));
}

const json mapping_example{{"gameExpression", "Led a 40-person raid group to a world-first clear"},
                           {"transferableSkill", "Team Leadership and Coordination"},
                           {"industryApplications", {"Project management", "Operations"}},
                           {"confidence", 80},
                           {"category", "leadership"},
                           {"demandLevel", "high"}};

Result<json> mapping_body(const RequestContext& context, bool creating) {
  auto body = context.object_body();
  if (!body) return fail(body.error());
  return checked_mapping_fields(*body, creating);
}

}  // namespace

void add_skills_routes(Router& router, AppContext& app) {
  Database& database = app.database;
  AiService& ai = app.ai;
  router.add({.method = Method::get,
              .pattern = "/api/skills/mappings",
              .doc = skills_doc("List skill mappings", "skillMappings",
                                "{ data: [skill mappings, newest first] }."),
              .handler = [&database](const RequestContext&) {
                return data_answer(database.read(list_skill_mappings));
              }});
  router.add({.method = Method::post,
              .pattern = "/api/skills/mappings",
              .doc = skills_doc("Add a skill mapping", "createSkillMapping",
                                "Stores a mapping (gameExpression and transferableSkill "
                                "required; confidence 0-100; category one of leadership, "
                                "community, technical, creative, analytical, communication, "
                                "project_management) and awards 15 XP. { data: mapping }.",
                                mapping_example),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                auto fields = mapping_body(context, true);
                if (!fields) return fail(fields.error());
                return data_answer(recorded_change(
                    database, "skill_mapped", action_category::skill_building, skill_mapped_xp,
                    [&](Connection& connection, const std::string& now) {
                      return create_skill_mapping(connection, *fields, now);
                    }));
              }});
  router.add({.method = Method::put,
              .pattern = "/api/skills/mappings/{id}",
              .doc = skills_doc("Update a skill mapping", "updateSkillMapping",
                                "Replaces the members sent; 404 for an unknown id.",
                                json{{"confidence", 90}, {"verified", true}}),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                auto fields = mapping_body(context, false);
                if (!fields) return fail(fields.error());
                const std::string id(context.param("id"));
                return data_answer(database.write([&](Connection& connection) {
                  return update_skill_mapping(connection, id, *fields, now_iso8601());
                }));
              }});
  router.add({.method = Method::del,
              .pattern = "/api/skills/mappings/{id}",
              .doc = skills_doc("Delete a skill mapping", "deleteSkillMapping",
                                "Deletes the mapping; 404 for an unknown id."),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                const std::string id(context.param("id"));
                return data_answer(database.write([&](Connection& connection) -> Result<json> {
                  if (auto done = delete_skill_mapping(connection, id); !done) {
                    return fail(done.error());
                  }
                  return json{{"deleted", true}, {"id", id}};
                }));
              }});
  router.add({.method = Method::get,
              .pattern = "/api/skills/pathways",
              .doc = skills_doc("Career pathways", "skillPathways",
                                "{ data: [the six roles of the taxonomy that fit the mapped "
                                "skills best, with matchScore, stages, requiredSkills, "
                                "estimatedTimeToEntry and the job market trend from the jobs "
                                "catalogue] }."),
              .handler = [&database](const RequestContext&) {
                return data_answer(database.read([](Connection& connection) {
                  return skill_pathways(connection, std::chrono::system_clock::now());
                }));
              }});
  router.add({.method = Method::get,
              .pattern = "/api/skills/readiness",
              .doc = skills_doc("Career readiness", "skillReadiness",
                                "{ data: { overallScore, categories (technical, softSkills, "
                                "industryKnowledge, portfolio), improvementSuggestions, "
                                "nextSteps, targetRoleReadiness } } from the mappings, profile, "
                                "resumes, portfolio and job search."),
              .handler = [&database](const RequestContext&) {
                return data_answer(database.read([](Connection& connection) {
                  return skill_readiness(connection, std::chrono::system_clock::now());
                }));
              }});
  router.add({.method = Method::post,
              .pattern = "/api/skills/ai-analyze",
              .doc = optional_body(skills_doc(
                  "Analyse skills with AI", "skillAiAnalyze",
                  "Proposes new mappings from the profile, resumes and mappings with the "
                  "provider routed for jobMatch and stores the new ones. { data: { mappings, "
                  "proposed, added, summary } }; 409 when there is nothing to analyse, 503 "
                  "naming what to set up when no provider answers usable JSON.",
                  json::object())),
              .handler = [&database, &ai](const RequestContext& context) -> Result<HttpResponse> {
                if (auto body = context.object_body(); !body) return fail(body.error());
                return data_answer(analyze_skill_mappings(database, ai));
              }});
  router.add({.method = Method::post,
              .pattern = "/api/skills/extract",
              .doc = skills_doc("Extract skills from text", "skillExtract",
                                "Draws mappings from a description of gaming experience with "
                                "the provider routed for resume; with save true they are "
                                "stored. { data: { mappings, summary } }.",
                                json{{"text", "I ran a Discord community of 5 000 players and "
                                              "organised weekly tournaments."},
                                     {"save", false}}),
              .handler = [&database, &ai](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                return data_answer(extract_skill_mappings(database, ai, *body));
              }});
  router.add({.method = Method::post,
              .pattern = "/api/skills/compare",
              .doc = skills_doc("Compare skills with a job", "skillCompare",
                                "The job's technologies and skill requirements split into "
                                "those the user's skills cover and those missing, with a "
                                "score. { data: { jobId, jobTitle, company, matchScore, "
                                "matchingSkills, missingSkills, matchingMappings } }.",
                                json{{"jobId", "job-123"}}),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                JsonFields fields(*body);
                static constexpr std::array<std::string_view, 1> keys{"jobId"};
                if (auto known = fields.only(keys); !known) return fail(known.error());
                auto job_id = fields.required_text("jobId", 200);
                if (!job_id) return fail(job_id.error());
                return data_answer(database.read([&](Connection& connection) {
                  return compare_skills_with_job(connection, *job_id);
                }));
              }});
}

}  // namespace korvane::server
