/*
 * Registers the HTTP routes for skill mappings, career pathways, readiness, AI analysis and job
 * comparison, each with its documentation next to its handler. A handler that takes a body reads
 * and checks it first and returns the error before touching the database. It then runs a store or
 * insight function inside a database read or write, or hands the database to an AI function, and
 * data_answer turns the result into the response. The handlers share no state of their own; they
 * hold references to the database and the AI service of the AppContext, which has to outlive them.
 */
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

// Fixes the "Skills" group for the routes below. The returned RouteDoc is then extended by chained
// accepts, answers and fails calls. The strings are taken by value so that they can be moved on.
RouteDoc skills_doc(std::string summary, std::string operation_id, std::string description) {
  return documented("Skills", std::move(summary), std::move(operation_id),
                    std::move(description));
}

// Derives the stored mapping from the same shape as the request bodies, so a field added to
// skill_mapping_shape shows up in both. The id and the timestamps are added here because they
// belong to stored mappings and are not part of that shape.
json mapping_record_schema() {
  json record = schema::open_from_shape(skill_mapping_shape());
  // A reference into record, so the three assignments below change the schema that is returned.
  auto& properties = record["properties"];
  properties["id"] = schema::text();
  properties["createdAt"] = schema::date_time();
  properties["updatedAt"] = schema::date_time();
  // Replaces any required list that came with the shape. A stored mapping always has an id,
  // confidence and category, although a client adding one has to send just gameExpression and
  // transferableSkill.
  record["required"] = {"id", "gameExpression", "transferableSkill", "confidence", "category"};
  return record;
}

// The required list leaves out members such as openJobs, jobMarketTrend and averageSalary, so
// clients have to cope without them. When a salary is present it has both min and max, but its
// currency may be missing. The same holds for a stage's completed and current flags.
json pathway_schema() {
  const auto texts = schema::list(schema::text());
  return schema::object(
      {{"id", schema::text("A role of the taxonomy")},
       {"title", schema::text()},
       {"description", schema::text()},
       {"detailedDescription", schema::text()},
       {"matchScore", schema::number()},
       {"stages", schema::list(schema::object({{"title", schema::text()},
                                               {"duration", schema::text()},
                                               {"description", schema::text()},
                                               {"completed", schema::boolean()},
                                               {"current", schema::boolean()},
                                               {"outcomes", texts}},
                                              {"title", "duration", "description"}))},
       {"requiredSkills", texts},
       {"matchingSkills", texts},
       {"estimatedTimeToEntry", schema::text()},
       {"jobMarketTrend", schema::one_of({"growing", "stable", "declining"})},
       {"openJobs", schema::integer("Postings for the role in the last 30 days")},
       {"averageSalary", schema::object({{"min", schema::number()},
                                         {"max", schema::number()},
                                         {"currency", schema::text()}},
                                        {"min", "max"})}},
      {"id", "title", "description", "matchScore", "stages", "estimatedTimeToEntry"});
}

// Feedback, improvements and next steps are described as ids rather than sentences, so the wording
// is left to whoever displays them. targetRoleReadiness is the one top-level member that may be
// absent.
json readiness_schema() {
  const auto texts = schema::list(schema::text());
  // One category schema is copied into the four categories below, so a change here applies to each
  // of them.
  const auto category = schema::object(
      {{"score", schema::number()},
       {"feedbackId", schema::one_of({"empty", "early", "developing", "good", "excellent"})},
       {"strengths", texts},
       {"improvements", schema::list(schema::text("An improvement id (imp_…)"))}},
      {"score", "feedbackId", "strengths", "improvements"});
  return schema::object(
      {{"overallScore", schema::number()},
       {"categories", schema::object({{"technical", category},
                                      {"softSkills", category},
                                      {"industryKnowledge", category},
                                      {"portfolio", category}},
                                     {"technical", "softSkills", "industryKnowledge", "portfolio"})},
       {"improvementSuggestions", schema::list(schema::text("An improvement id (imp_…)"))},
       {"nextSteps", schema::list(schema::text("A next-step id (step_…)"))},
       {"targetRoleReadiness",
        schema::list(schema::object({{"roleId", schema::text()},
                                     {"roleTitle", schema::text()},
                                     {"readinessScore", schema::number()},
                                     {"matchingSkills", texts},
                                     {"missingSkills", texts},
                                     {"recommendedActions", texts},
                                     {"timeToReady", schema::text()}},
                                    {"roleId", "roleTitle", "readinessScore"}))}},
      {"overallScore", "categories", "improvementSuggestions", "nextSteps"});
}

// Shared by the two AI routes: ai-analyze passes true, extract passes false. Only mappings is
// required in either form, so summary, provider and model may be missing.
json ai_mappings_schema(bool analysis) {
  json answer = schema::object({{"mappings", schema::list(schema::ref("SkillMapping"))},
                                {"summary", schema::text()},
                                {"provider", schema::text()},
                                {"model", schema::text()}},
                               {"mappings"});
  // The counts and the time are added to properties but not to required, so they stay optional
  // even for an analysis.
  if (analysis) {
    answer["properties"]["proposed"] = schema::integer();
    answer["properties"]["added"] = schema::integer();
    answer["properties"]["analyzedAt"] = schema::date_time();
  }
  return schema::data_envelope(std::move(answer));
}

// Serves as the sample body of the POST route, so it should keep to the limits that route states,
// here a confidence of 80 within 0-100. The braces follow nlohmann's rule: a list made up of pairs
// that start with a string becomes an object, while the two plain strings under
// industryApplications become an array.
const json mapping_example{{"gameExpression", "Led a 40-person raid group to a world-first clear"},
                           {"transferableSkill", "Team Leadership and Coordination"},
                           {"industryApplications", {"Project management", "Operations"}},
                           {"confidence", 80},
                           {"category", "leadership"},
                           {"demandLevel", "high"}};

// Common first step of the POST and PUT handlers. It stops at the first failure, either a body
// that is not a usable object or fields that do not pass the check, and the caller returns that
// error. POST passes creating as true; PUT passes false because its body may hold just the members
// to change, such as confidence alone.
Result<json> mapping_body(const RequestContext& context, bool creating) {
  auto body = context.object_body();
  if (!body) return fail(body.error());
  return checked_mapping_fields(*body, creating);
}

}  // namespace

// The handlers capture references to members of app, not copies, so app has to live as long as the
// router can call them.
void add_skills_routes(Router& router, AppContext& app) {
  Database& database = app.database;
  AiService& ai = app.ai;
  // Registers the name that the schema::ref calls for mapping answers and AI answers point to.
  router.add_schema("SkillMapping", mapping_record_schema());
  // POST and PUT document the same request schema and the same answer, so both are built once
  // here. The difference in required members between them is made in mapping_body, through its
  // creating flag.
  const json mapping_body_schema = schema::from_shape(skill_mapping_shape());
  const json mapping_answer = schema::data_envelope(schema::ref("SkillMapping"));
  // The store function is passed straight to database.read, which calls it with a connection. The
  // newest-first order therefore comes from list_skill_mappings, as the handler does no sorting.
  router.add({.method = Method::get,
              .pattern = "/api/skills/mappings",
              .doc = skills_doc("List skill mappings", "skillMappings",
                                "{ data: [skill mappings, newest first] }.")
                         .answers(schema::data_envelope(schema::list(schema::ref("SkillMapping")))),
              .handler = [&database](const RequestContext&) {
                return data_answer(database.read(list_skill_mappings));
              }});
  // Creating a mapping is the one change among these routes that is recorded together with an XP
  // award.
  router.add({.method = Method::post,
              .pattern = "/api/skills/mappings",
              .doc = skills_doc("Add a skill mapping", "createSkillMapping",
                                "Stores a mapping (gameExpression and transferableSkill "
                                "required; confidence 0-100; category one of leadership, "
                                "community, technical, creative, analytical, communication, "
                                "project_management) and awards 15 XP. { data: mapping }.")
                         .accepts(mapping_body_schema, mapping_example)
                         .answers(mapping_answer),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                // Checked before recorded_change runs, so a rejected body neither stores a mapping
                // nor earns XP.
                auto fields = mapping_body(context, true);
                // The error is wrapped again because mapping_body returns a Result<json> and the
                // handler a Result<HttpResponse>.
                if (!fields) return fail(fields.error());
                // Creation goes through recorded_change rather than database.write, which ties the
                // new mapping to the "skill_mapped" action and its XP. Calling
                // create_skill_mapping directly would add the mapping without them.
                return data_answer(recorded_change(
                    database, "skill_mapped", action_category::skill_building, skill_mapped_xp,
                    [&](Connection& connection, const std::string& now) {
                      // Uses the time handed in by recorded_change instead of reading the clock
                      // again, as the update below does for itself.
                      return create_skill_mapping(connection, *fields, now);
                    }));
              }});
  // Changes just the members sent: the sample body raises confidence to 90 and sets verified, and
  // mentions nothing else.
  router.add({.method = Method::put,
              .pattern = "/api/skills/mappings/{id}",
              .doc = skills_doc("Update a skill mapping", "updateSkillMapping",
                                "Replaces the members sent.")
                         .accepts(mapping_body_schema, json{{"confidence", 90}, {"verified", true}})
                         .answers(mapping_answer)
                         .fails(404, "No mapping has this id"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                // With creating false, a body that lacks gameExpression or transferableSkill can
                // still be a valid update.
                auto fields = mapping_body(context, false);
                if (!fields) return fail(fields.error());
                const std::string id(context.param("id"));
                // Uses a plain write, so editing a mapping earns no XP through this route. An
                // unknown id comes back as the error of update_skill_mapping and is answered
                // through data_answer.
                return data_answer(database.write([&](Connection& connection) {
                  return update_skill_mapping(connection, id, *fields, now_iso8601());
                }));
              }});
  // Answers with the deleted id, so a client can drop the entry without a second request.
  router.add({.method = Method::del,
              .pattern = "/api/skills/mappings/{id}",
              .doc = skills_doc("Delete a skill mapping", "deleteSkillMapping",
                                "Deletes the mapping.")
                         .answers(schema::data_envelope(deleted_schema()))
                         .fails(404, "No mapping has this id"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                const std::string id(context.param("id"));
                // The return type is spelled out because the lambda returns both a failure and a
                // json value, from which the compiler could not deduce a single type.
                return data_answer(database.write([&](Connection& connection) -> Result<json> {
                  // A failed delete, such as one for an unknown id, leaves here and never reaches
                  // the answer that reports deleted as true.
                  if (auto done = delete_skill_mapping(connection, id); !done) {
                    return fail(done.error());
                  }
                  return json{{"deleted", true}, {"id", id}};
                }));
              }});
  // Takes no input: the ranking is worked out from stored mappings and jobs on each request, and
  // the handler stores nothing.
  router.add({.method = Method::get,
              .pattern = "/api/skills/pathways",
              .doc = skills_doc("Career pathways", "skillPathways",
                                "{ data: [the six roles of the taxonomy that fit the mapped "
                                "skills best, with matchScore, stages, requiredSkills, "
                                "estimatedTimeToEntry and the job market trend from the jobs "
                                "catalogue] }.")
                         .answers(schema::data_envelope(schema::list(pathway_schema()))),
              .handler = [&database](const RequestContext&) {
                // The current time is passed in as an argument, so skill_pathways has one fixed
                // moment to measure recent postings against.
                return data_answer(database.read([](Connection& connection) {
                  return skill_pathways(connection, std::chrono::system_clock::now());
                }));
              }});
  // Combines several parts of the workspace, from mappings to job search, into one assessment.
  router.add({.method = Method::get,
              .pattern = "/api/skills/readiness",
              .doc = skills_doc("Career readiness", "skillReadiness",
                                "{ data: { overallScore, categories (technical, softSkills, "
                                "industryKnowledge, portfolio), improvementSuggestions, "
                                "nextSteps, targetRoleReadiness } } from the mappings, profile, "
                                "resumes, portfolio and job search.")
                         .answers(schema::data_envelope(readiness_schema())),
              .handler = [&database](const RequestContext&) {
                // The whole calculation runs inside a single read on one connection, with the time
                // supplied from outside as for pathways.
                return data_answer(database.read([](Connection& connection) {
                  return skill_readiness(connection, std::chrono::system_clock::now());
                }));
              }});
  // Takes an empty object, as its input comes from the workspace itself. It is marked slow, like
  // extract below, because it waits for an AI provider.
  router.add({.method = Method::post,
              .pattern = "/api/skills/ai-analyze",
              .doc = skills_doc("Analyse skills with AI", "skillAiAnalyze",
                                "Proposes new mappings from the profile, resumes and mappings "
                                "with the provider routed for jobMatch and stores the new ones.")
                         .accepts(schema::closed(schema::object({})), json::object(), false)
                         .answers(ai_mappings_schema(true))
                         .fails(409, "The workspace holds nothing to analyse yet")
                         .fails(503, "No provider answers usable JSON; the message names what "
                                     "to set up"),
              .handler = [&database, &ai](const RequestContext& context) -> Result<HttpResponse> {
                // The body is read just to report a malformed one; its content is not passed on.
                if (auto body = context.object_body(); !body) return fail(body.error());
                // Gets the database itself instead of a connection, so this handler does not hold
                // a read or write open around the AI call.
                return data_answer(analyze_skill_mappings(database, ai));
              },
              .slow = true});
  // Differs from ai-analyze in that the text comes from the request and the result is stored only
  // when save is true. Its answer is built without the proposed, added and analyzedAt members.
  router.add({.method = Method::post,
              .pattern = "/api/skills/extract",
              .doc = skills_doc("Extract skills from text", "skillExtract",
                                "Draws mappings from a description of gaming experience with "
                                "the provider routed for resume; with save true they are "
                                "stored. { data: { mappings, summary } }.")
                         .accepts(schema::from_shape(skill_extract_shape()),
                                  json{{"text", "I ran a Discord community of 5 000 players and "
                                                "organised weekly tournaments."},
                                       {"save", false}})
                         .answers(ai_mappings_schema(false))
                         .fails(503, "No provider answers usable JSON; the message names what "
                                     "to set up"),
              .handler = [&database, &ai](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                // The handler checks no fields itself; text and save go to extract_skill_mappings
                // within the body, and any error it returns becomes the answer.
                return data_answer(extract_skill_mappings(database, ai, *body));
              },
              .slow = true});
  // Compares without changing anything, so it is a POST that only reads. Job title, company and
  // matchingMappings are optional in the answer; the score and the two skill lists are required.
  router.add({.method = Method::post,
              .pattern = "/api/skills/compare",
              .doc = skills_doc("Compare skills with a job", "skillCompare",
                                "The job's technologies and skill requirements split into "
                                "those the user's skills cover and those missing, with a "
                                "score. { data: { jobId, jobTitle, company, matchScore, "
                                "matchingSkills, missingSkills, matchingMappings } }.")
                         .accepts(schema::closed(schema::object({{"jobId", schema::text(1, 200)}},
                                                                {"jobId"})),
                                  json{{"jobId", "job-123"}})
                         .answers(schema::data_envelope(schema::object(
                             {{"jobId", schema::text()},
                              {"jobTitle", schema::text()},
                              {"company", schema::text()},
                              {"matchScore", schema::integer(0, 100)},
                              {"matchingSkills", schema::list(schema::text())},
                              {"missingSkills", schema::list(schema::text())},
                              {"matchingMappings", schema::list(schema::text())}},
                             {"jobId", "matchScore", "matchingSkills", "missingSkills"})))
                         .fails(404, "No job has this id"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                JsonFields fields(*body);
                static constexpr std::array<std::string_view, 1> keys{"jobId"};
                // Checks for unknown members before looking at jobId, in line with the closed
                // request schema: a body with jobId and a further member is refused.
                if (auto known = fields.only(keys); !known) return fail(known.error());
                // The limit of 200 repeats the one in the documented request schema, so the two
                // have to be changed together.
                auto job_id = fields.required_text("jobId", 200);
                if (!job_id) return fail(job_id.error());
                // Runs as a read with the checked id. A job that does not exist is reported by
                // compare_skills_with_job, and its error passes through data_answer.
                return data_answer(database.read([&](Connection& connection) {
                  return compare_skills_with_job(connection, *job_id);
                }));
              }});
}

}  // namespace korvane::server
