/*
 * Registers the HTTP routes for resumes: listing, reading, creating, importing, updating,
 * deleting, exporting and the AI operations. Creating, importing and updating go through
 * recorded_change, so the change and its history entry are stored together, while deleting writes
 * directly. The AI routes hand the Database and the AiService to functions that do the whole job,
 * and are marked slow. Export splits in two: JSON Resume is produced here, and document formats go
 * to export_resume. Answers are bare records or lists, without the data envelope the portfolio
 * routes use. Handlers hold references to the Database and the AiService, so both must outlive the
 * router.
 */
#include "documents/download_name.hpp"
#include "core/json_fields.hpp"
#include "resumes/json_resume.hpp"
#include "resumes/resume_ai.hpp"
#include "resumes/resume_export.hpp"
#include "resumes/resume_fields.hpp"
#include "resumes/resume_store.hpp"
#include "routes/export_answers.hpp"
#include "routes/recorded_change.hpp"
#include "routes/routes.hpp"
#include "core/text.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

RouteDoc resumes_doc(std::string summary, std::string operation_id, std::string description) {
  return documented("Resumes", std::move(summary), std::move(operation_id),
                    std::move(description));
}

// A stored resume: what the API takes, with its id, timestamps and the AI findings kept on it.
json resume_record_schema() {
  // Starting from the request shape keeps requests and answers in step when a field is added to
  // resume_shape.
  json record = schema::open_from_shape(resume_shape());
  auto& properties = record["properties"];
  properties["id"] = schema::text();
  properties["createdAt"] = schema::date_time();
  properties["updatedAt"] = schema::date_time();
  properties["aiScore"] = schema::any_object("The last AI score (POST …/ai-score)");
  properties["aiAnalysis"] = schema::any_object("The last AI analysis (/api/ai/analyze-resume)");
  // Replaces the whole required list. aiScore and aiAnalysis stay optional because a resume that
  // was never scored or analysed has none.
  record["required"] = {"id", "name", "template"};
  return record;
}

// A score or analysis answer: the model's findings (the shape they were checked against) with
// the resume (and job) they are about and when.
json scored_schema() {
  // Only properties are added and the required list is left alone, so jobId may be absent when a
  // resume was scored without a job.
  json answer = schema::open_from_shape(resume_score_shape());
  answer["properties"]["resumeId"] = schema::text();
  answer["properties"]["jobId"] = schema::text();
  answer["properties"]["scoredAt"] = schema::date_time();
  return answer;
}

// The counterpart of scored_schema for an analysis: it is never about a job, so there is no jobId,
// and its time is called analyzedAt instead of scoredAt.
json analysed_schema() {
  json answer = schema::open_from_shape(resume_analysis_shape());
  answer["properties"]["resumeId"] = schema::text();
  answer["properties"]["analyzedAt"] = schema::date_time();
  return answer;
}

// Adds the provider and model members to the score, analysis and question answers. The schema is
// taken by value, so the caller's copy is unchanged. The enhance and synthesize routes answer a
// plain Resume and do not use it.
json ai_stamp(json answer_schema) {
  for (const char* key : {"provider", "model"}) {
    answer_schema["properties"][key] = schema::text();
  }
  return answer_schema;
}

// Mind the braces when editing: the three opening ones at experience and education make an array
// holding one object. With only two, the key and value pairs would become a single object instead
// of a list.
const json resume_example{
    {"name", "Gameplay Engineer Resume"},
    {"template", "modern"},
    {"personalInfo",
     {{"name", "Ada Park"},
      {"email", "ada@example.com"},
      {"location", "Montreal, QC"},
      {"linkedIn", "https://www.linkedin.com/in/ada-park"}}},
    {"summary", "Gameplay programmer with six years of combat and AI systems in Unreal Engine."},
    {"experience",
     {{{"title", "Gameplay Programmer"},
       {"company", "Lantern Interactive"},
       {"startDate", "2021-03"},
       {"description", "Built the melee combat and enemy AI of a shipped action RPG."}}}},
    {"education", {{{"degree", "B.Sc. Computer Science"}, {"school", "McGill"}, {"year", "2018"}}}},
    {"skills", {{"technical", {"C++", "Unreal Engine"}}, {"soft", {"Mentoring"}}}},
    {"gamingExperience", {{"gameEngines", "Gameplay Engineer"}, {"genres", "RPG, Action"}}}};

// json has its own branch in export_answer. Any other name added here must be one that
// document_format knows, because its result is dereferenced there.
constexpr std::array<std::string_view, 3> resume_formats{"pdf", "docx", "json"};

// Separates two kinds of failure: an outer error means the read itself failed, while an empty
// inner value means that no resume has this id, which becomes a not-found status.
Result<json> stored_resume(Database& database, std::string_view id) {
  auto resume = database.read([&](Connection& connection) { return find_resume(connection, id); });
  if (!resume) return fail(resume.error());
  if (!*resume) return fail(Status::not_found("Resume not found"));
  // The first dereference opens the Result and the second the optional. Moving the json out saves
  // copying a whole resume.
  return std::move(**resume);
}

// Checks the options first, then loads the resume, then picks the way to write it. An unknown id
// is therefore reported only when the format and template were acceptable.
Result<HttpResponse> export_answer(Database& database, const RequestContext& context) {
  auto request = export_request(context, resume_formats, resume_templates);
  if (!request) return fail(request.error());
  auto resume = stored_resume(database, context.param("id"));
  if (!resume) return fail(resume.error());
  // JSON Resume is data without a layout, so a template in the request has no effect on it. This
  // branch must come before document_format, which is meant for the document formats. A stem of
  // "ada-park" gives the file name "ada-park.resume.json".
  if (request->format == "json") {
    const auto stem = documents::safe_file_stem(resume->value("name", std::string()), "resume");
    return file_response(to_json_resume(*resume).dump(2), "application/json",
                         stem + ".resume.json");
  }
  // The request's template wins, then the one stored in the resume, then "modern". A resume stored
  // with "technical" and exported without a template is therefore laid out as "technical". value()
  // falls back only when the key is missing, so a stored template has to be text.
  const auto template_id =
      request->template_id.value_or(resume->value("template", std::string("modern")));
  return file_answer(export_resume(*resume, *documents::document_format(request->format),
                                   template_id));
}

// { resumeId } or { jobId } style bodies: one optional id member, nothing else.
Result<std::optional<std::string>> optional_id(const RequestContext& context,
                                               std::string_view key) {
  // Has three outcomes: a failure for a bad body, an empty optional when there is no usable id,
  // and the trimmed id. Callers must check the Result before they look at the optional.
  auto body = context.object_body();
  if (!body) return fail(body.error());
  JsonFields fields(*body);
  const std::array<std::string_view, 1> keys{key};
  // Refuses a body with other members, so a misspelt key is reported instead of being taken as a
  // missing id.
  if (auto known = fields.only(keys); !known) return fail(known.error());
  // The limit of 200 applies to the text as sent, before trimming.
  auto id = fields.text(key, 200);
  if (!id) return fail(id.error());
  // A blank id counts as none: { "jobId": "  " } gives an empty optional, and " job-1 " gives
  // "job-1". Returning nullopt here is a success without a value, not an error.
  if (!*id || trim(**id).empty()) return std::nullopt;
  return trim(**id);
}

// Shared by create and update. The creating flag decides whether the required name must be
// present, and the result holds only checked fields, ready for the store.
Result<json> resume_body(const RequestContext& context, bool creating) {
  auto body = context.object_body();
  if (!body) return fail(body.error());
  return checked_resume_fields(*body, creating);
}

}  // namespace

// Patterns with a fixed last part, such as import, share their prefix with the {id} patterns, so
// check method and path together when adding a route.
void add_resumes_routes(Router& router, AppContext& app) {
  // The handlers below capture this reference and stay bound to the application's Database after
  // this function has returned.
  Database& database = app.database;
  router.add_schema("Resume", resume_record_schema());
  // Create and update document the same body. Only the check at run time differs, through the flag
  // given to resume_body.
  const json resume_body_schema = schema::from_shape(resume_shape());
  router.add({.method = Method::get,
              .pattern = "/api/resumes",
              .doc = resumes_doc("List resumes", "listResumes",
                                 "Every resume record, the default one first, then the most "
                                 "recently updated.")
                         .answers(schema::list(schema::ref("Resume"))),
              .handler = [&database](const RequestContext&) {
                // The list is answered as a bare array. A failed read travels inside the Result,
                // so json_answer deals with both cases.
                return json_answer(database.read(list_resumes));
              }});
  router.add({.method = Method::post,
              .pattern = "/api/resumes",
              .doc = resumes_doc("Create a resume", "createResume",
                                 "Stores a new resume; name is required, every other member is "
                                 "optional. Unknown members, wrong types and over-long texts "
                                 "are refused with 400 naming the field. The first resume "
                                 "becomes the default.")
                         .accepts(resume_body_schema, resume_example)
                         .answers(schema::ref("Resume")),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                // True because a new resume must have a name.
                auto fields = resume_body(context, true);
                if (!fields) return fail(fields.error());
                // If the history entry cannot be written the new resume is not kept either, since
                // both belong to one transaction. The callback uses the time it is given, so
                // createdAt can match the history.
                return json_answer(recorded_change(
                    database, "resume_created", action_category::profile, 0,
                    [&](Connection& connection, const std::string& now) {
                      return create_resume(connection, *fields, now);
                    }));
              }});
  // Bound once for the AI handlers below, in the same way as the database.
  AiService& ai = app.ai;
  router.add({.method = Method::post,
              .pattern = "/api/resumes/{id}/ai-enhance",
              .doc = resumes_doc(
                         "Enhance a resume with AI", "enhanceResume",
                         "Rewrites the summary, experience descriptions and achievements and "
                         "project descriptions with the provider routed for resume, from the "
                         "facts already in the resume, and stores them; answers the updated "
                         "resume.")
                         .accepts(schema::closed(schema::object({})), json::object(), false)
                         .answers(schema::ref("Resume"))
                         .fails(404, "No resume has this id")
                         .fails(503, "No provider answers usable JSON (after one repair "
                                     "request); the message names what to set up"),
              .handler = [&database, &ai](const RequestContext& context) -> Result<HttpResponse> {
                // The body is read only to pass on its error. Nothing in it is used, since the id
                // comes from the path.
                if (auto body = context.object_body(); !body) return fail(body.error());
                // The function gets the Database and not a Connection, so this handler holds no
                // transaction open while the provider is working.
                return json_answer(enhance_resume(database, ai, context.param("id")));
              },
              .slow = true});
  router.add({.method = Method::post,
              .pattern = "/api/resumes/{id}/ai-score",
              .doc = resumes_doc(
                         "Score a resume with AI", "scoreResume",
                         "Scores the resume 0-100 (content, impact, keywords, formatting, gaming "
                         "relevance) with strengths and improvements; with a jobId, against "
                         "that job through the jobMatch provider. Kept as the resume's aiScore.")
                         .accepts(schema::closed(schema::object({{"jobId", schema::text(0, 200)}})),
                                  json{{"jobId", ""}}, false)
                         .answers(ai_stamp(scored_schema()))
                         .fails(404, "No resume (or job) has this id")
                         .fails(503, "No provider answers usable JSON; the message names what "
                                     "to set up"),
              .handler = [&database, &ai](const RequestContext& context) -> Result<HttpResponse> {
                // The job is optional: the documented example sends an empty jobId, which
                // optional_id turns into no job at all.
                auto job_id = optional_id(context, "jobId");
                if (!job_id) return fail(job_id.error());
                // Dereferencing once opens the Result and passes the optional on, so score_resume
                // itself sees whether a job was named.
                return json_answer(score_resume(database, ai, context.param("id"), *job_id));
              },
              .slow = true});
  // Documented under AI and not under Resumes, and it takes the resume's id from the body because
  // the path has no place for one.
  router.add({.method = Method::post,
              .pattern = "/api/ai/analyze-resume",
              .doc = documented("AI", "Analyse a resume", "aiAnalyzeResume",
                                "ATS readiness score, strengths, weaknesses, suggestions and "
                                "keywords of a resume from the provider routed for resume; kept "
                                "as the resume's aiAnalysis.")
                         .accepts(schema::closed(schema::object(
                                      {{"resumeId", schema::text(1, 200)}}, {"resumeId"})),
                                  json{{"resumeId", "resume-1"}})
                         .answers(ai_stamp(analysed_schema()))
                         .fails(404, "No resume has this id")
                         .fails(503, "No provider answers usable JSON; the message names what "
                                     "to set up"),
              .handler = [&database, &ai](const RequestContext& context) -> Result<HttpResponse> {
                auto resume_id = optional_id(context, "resumeId");
                if (!resume_id) return fail(resume_id.error());
                // optional_id accepts a missing or blank id, so this route has to insist on one
                // itself. Both {} and { "resumeId": " " } end here as an invalid request, before
                // any provider is asked.
                if (!*resume_id) return fail(Status::invalid("resumeId is required"));
                // Two dereferences, one for the Result and one for the optional; the checks above
                // make both valid.
                return json_answer(analyze_resume(database, ai, **resume_id));
              },
              .slow = true});
  router.add({.method = Method::post,
              .pattern = "/api/resumes/from-questions/generate",
              .doc = resumes_doc("Generate resume questions", "resumeFromQuestionsGenerate",
                                 "5 to 8 questions ({ id, question, category }) tailored to the "
                                 "target role, the studio and the experience level, from the "
                                 "provider routed for resume.")
                         .accepts(schema::from_shape(resume_questions_request_shape()),
                                  json{{"targetRole", "Gameplay Programmer"},
                                       {"studioName", "Riot Games"},
                                       {"experienceLevel", "Mid"}})
                         .answers(ai_stamp(schema::object(
                             {{"questions", schema::list(schema::object(
                                                {{"id", schema::text()},
                                                 {"question", schema::text()},
                                                 {"category", schema::text()}},
                                                {"id", "question", "category"}))},
                              {"targetRole", schema::text()},
                              {"studioName", schema::text()},
                              {"experienceLevel", schema::text()}},
                             {"questions"})))
                         .fails(503, "No provider answers usable JSON; the message names what "
                                     "to set up"),
              .handler = [&database, &ai](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                // Only the reading of the body is checked here. Its members go on unchecked by
                // this handler, so generate_resume_questions has to deal with missing or wrong
                // ones.
                return json_answer(generate_resume_questions(database, ai, *body));
              },
              .slow = true});
  // Answers a full Resume record and not the model's raw text, so a client can treat the result
  // like any other created resume.
  router.add({.method = Method::post,
              .pattern = "/api/resumes/from-questions/synthesize",
              .doc = resumes_doc(
                         "Write a resume from answers", "resumeFromQuestionsSynthesize",
                         "Writes and stores a new resume from the answered questions only; "
                         "contact details come from the user profile. Answers the new resume "
                         "record.")
                         .accepts(schema::from_shape(resume_synthesis_request_shape()),
                                  json{{"questionsAndAnswers",
                                        {{{"id", "q1"},
                                          {"question", "Which games have you shipped?"},
                                          {"answer", "Ember Saga (PC, 2022) as gameplay "
                                                     "programmer."},
                                          {"category", "experience"}}}}})
                         .answers(schema::ref("Resume"))
                         .fails(503, "No provider answers usable JSON; the message names what "
                                     "to set up; nothing is stored"),
              .handler = [&database, &ai](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                // No recorded_change is used at this level, so any storing and history for the new
                // resume is up to synthesize_resume.
                return json_answer(synthesize_resume(database, ai, *body));
              },
              .slow = true});
  // POST has no bare {id} pattern here, so "import" cannot be taken as an id under this method.
  router.add({.method = Method::post,
              .pattern = "/api/resumes/import",
              .doc = resumes_doc("Import a JSON Resume", "importResume",
                                 "Creates a resume from a resume.json document (JSON Resume "
                                 "v1.0.0). A file that does not validate is refused with 400 "
                                 "naming the member that failed, and nothing is stored.")
                         .accepts(schema::from_shape(json_resume_shape()),
                                  json{{"basics", {{"name", "Ada Park"},
                                                   {"label", "Gameplay Programmer"}}},
                                       {"work",
                                        {{{"name", "Lantern Interactive"},
                                          {"position", "Gameplay Programmer"},
                                          {"startDate", "2021-03"}}}}})
                         .answers(schema::ref("Resume")),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                // Uses json_body where the other routes use object_body, leaving it to
                // from_json_resume to judge the document as a whole.
                auto body = context.json_body();
                if (!body) return fail(body.error());
                // Converts to the same kind of fields that create_resume takes, and does so before
                // the write, so a refused file stores nothing.
                auto fields = from_json_resume(*body);
                if (!fields) return fail(fields.error());
                // Uses the same action name as the create route, so the history does not tell an
                // imported resume from one typed in.
                return json_answer(recorded_change(
                    database, "resume_created", action_category::profile, 0,
                    [&](Connection& connection, const std::string& now) {
                      return create_resume(connection, *fields, now);
                    }));
              }});
  // The 404 is added to the inner doc before export_doc extends it with the formats, templates and
  // example body.
  router.add({.method = Method::post,
              .pattern = "/api/resumes/{id}/export",
              .doc = export_doc(resumes_doc("Export a resume", "exportResume",
                                            "The resume as a file: format pdf (default), docx "
                                            "or json (JSON Resume), in template (one of the "
                                            "eight; default the resume's own). The file name "
                                            "comes from the resume's name, made safe for every "
                                            "file system, in Content-Disposition.")
                                    .fails(404, "No resume has this id"),
                                resume_formats, resume_templates,
                                json{{"format", "pdf"}, {"template", "modern"}}),
              .handler = [&database](const RequestContext& context) {
                // Runs as a plain read. An export changes neither the resume nor the history.
                return export_answer(database, context);
              }});
  router.add({.method = Method::get,
              .pattern = "/api/resumes/{id}",
              .doc = resumes_doc("Read a resume", "getResume",
                                 "One resume record.")
                         .answers(schema::ref("Resume"))
                         .fails(404, "No resume has this id"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                // Performs the same steps as stored_resume, with the id taken straight from the
                // path.
                auto resume = database.read([&](Connection& connection) {
                  return find_resume(connection, context.param("id"));
                });
                if (!resume) return fail(resume.error());
                // Must follow the error check above: the optional can be looked at only once the
                // read has succeeded.
                if (!*resume) return fail(Status::not_found("Resume not found"));
                // json_response takes a plain json value, unlike json_answer, which takes a
                // Result. The failures have already been returned by now.
                return json_response(**resume);
              }});
  router.add({.method = Method::put,
              .pattern = "/api/resumes/{id}",
              .doc = resumes_doc("Update a resume", "updateResume",
                                 "Replaces the members sent (a list replaces the whole list); "
                                 "null removes an optional member.")
                         .accepts(resume_body_schema,
                                  json{{"summary", "Gameplay programmer focused on combat feel."},
                                       {"template", "technical"}})
                         .answers(schema::ref("Resume"))
                         .fails(404, "No resume has this id"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                // False allows a partial body, so { "template": "technical" } alone is accepted
                // without a name.
                auto fields = resume_body(context, false);
                if (!fields) return fail(fields.error());
                // The copy lives until the handler returns, which covers the callback that refers
                // to it.
                const std::string id(context.param("id"));
                // When update_resume fails, for example for an unknown id, recorded_change returns
                // that error before it writes a history entry, so only updates that took place are
                // recorded.
                return json_answer(recorded_change(
                    database, "resume_updated", action_category::profile, 0,
                    [&](Connection& connection, const std::string& now) {
                      return update_resume(connection, id, *fields, now);
                    }));
              }});
  router.add({.method = Method::del,
              .pattern = "/api/resumes/{id}",
              .doc = resumes_doc("Delete a resume", "deleteResume",
                                 "Deletes the resume; cover letters made from it stay.")
                         .answers(deleted_schema())
                         .fails(404, "No resume has this id"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                const std::string id(context.param("id"));
                // Writes directly, so unlike creating and updating, a deletion adds no entry to
                // the activity history here. The explicit return type lets the lambda return
                // either a failure or a json value.
                return json_answer(database.write([&](Connection& connection) -> Result<json> {
                  // Returning the failure from inside the callback makes it the result of the
                  // write, so the success answer below is built only after a real deletion.
                  if (auto done = delete_resume(connection, id); !done) return fail(done.error());
                  return json{{"deleted", true}, {"id", id}};
                }));
              }});
}

}  // namespace korvane::server
