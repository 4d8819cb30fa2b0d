/*
 * Serves the job board endpoints under /api/jobs: refreshing from outside sources, listing,
 * reading, recommending, saving, unsaving and applying. add_jobs_routes creates the refresher, the
 * archiver, the portal runner and three cached answers once and shares them among the handlers.
 * The whole catalogue, the saved list and the applications come from those caches, while other
 * reads query the database directly. Saving and applying change the job lists and the activity
 * history within one database.write call. Both a refresh and a list request can archive stale
 * jobs, so reading the list may also write.
 */
#include <array>
#include <chrono>
#include <memory>

#include "core/json_fields.hpp"
#include "gamification/activity.hpp"
#include "jobs/job_archive.hpp"
#include "jobs/job_recommendations.hpp"
#include "jobs/job_refresh.hpp"
#include "jobs/job_store.hpp"
#include "routes/routes.hpp"
#include "routes/table_answer_cache.hpp"
#include "scrapers/portal_refresh.hpp"
#include "settings/settings_service.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Given for the first save of a job id only. The save handler asks the activity history before it
// awards this, so unsaving and saving again earns nothing more.
constexpr std::int64_t first_save_xp = 5;
// Asked for with every recorded application. No history check is needed, because a second
// application to the same job is refused before the XP step.
constexpr std::int64_t application_xp = 25;
// Used by both the published schema and the body reader, so the documented limit and the enforced
// one cannot drift apart.
constexpr std::size_t max_notes = 10000;
// Limits the jobId in request bodies. Ids that arrive in the path are not measured against it in
// this file.
constexpr std::size_t max_id = 200;

// Fixes the "Jobs" argument for every route below; the result is extended by chained calls.
RouteDoc jobs_doc(std::string summary, std::string operation_id, std::string description) {
  return documented("Jobs", std::move(summary), std::move(operation_id), std::move(description));
}

json breakdown_schema() {
  return schema::object({{"skills", schema::number()},
                         {"experience", schema::number()},
                         {"location", schema::number()}});
}

// The catalogue, single reads, saved jobs, applications and recommendations all refer to this one
// schema. The match fields and archivedAt are therefore optional, since a plain catalogue job need
// not have them. The matchSource field of a recommendation is described at that route and not
// listed here. Note that postedDate is plain text, while createdAt and updatedAt are date-times.
json job_schema() {
  const auto texts = schema::list(schema::text());
  return schema::object({{"id", schema::text()},
                         {"title", schema::text()},
                         {"company", schema::text()},
                         {"location", schema::text()},
                         {"remote", schema::boolean()},
                         {"type", schema::text("full-time, part-time, contract…")},
                         {"experienceLevel", schema::text()},
                         {"studioType", schema::text()},
                         {"studioId", schema::text()},
                         {"source", schema::text()},
                         {"url", schema::text()},
                         {"description", schema::text()},
                         {"requirements", texts},
                         {"technologies", texts},
                         {"tags", texts},
                         {"platforms", texts},
                         {"gameGenres", texts},
                         {"contentHash", schema::text()},
                         {"postedDate", schema::text()},
                         {"createdAt", schema::date_time()},
                         {"updatedAt", schema::date_time()},
                         {"matchScore", schema::integer(0, 100)},
                         {"breakdown", breakdown_schema()},
                         {"matchSummary", schema::text()},
                         {"archivedAt", schema::date_time()}},
                        {"id", "title", "company", "location", "remote"});
}

// Describes both an entry of the applications list and the answer to applying. The apply handler
// adds xpAwarded itself, so it is optional here. Both jobId and job may be null, and clients have
// to handle an application without its job.
json application_schema() {
  return schema::object({{"id", schema::text()},
                         {"jobId", schema::nullable(schema::text())},
                         {"status", schema::text()},
                         {"notes", schema::text()},
                         {"appliedAt", schema::date_time()},
                         {"updatedAt", schema::date_time()},
                         {"job", schema::nullable(schema::ref("Job"))},
                         {"xpAwarded", schema::integer()}},
                        {"id", "status", "appliedAt"});
}

// The counts at the top level cover the whole refresh, while each entry in sources has its own
// status, fetched and pages. The archived count does not come from the refresher: the handler adds
// it after the sweep, and it is not in the required list.
json refresh_schema() {
  const auto count = schema::integer();
  return schema::object(
      {{"sources", schema::list(schema::object({{"type", schema::text()},
                                               {"token", schema::text()},
                                               {"company", schema::text()},
                                               {"status", schema::one_of({"ok", "partial", "error"})},
                                               {"fetched", count},
                                               {"pages", count},
                                               {"error", schema::text()}},
                                              {"type", "status", "fetched"}))},
       {"fetched", count},
       {"inserted", count},
       {"updated", count},
       {"unchanged", count},
       {"duplicates", count},
       {"studiosCreated", count},
       {"archived", count},
       {"message", schema::text()}},
      {"sources", "fetched", "inserted", "updated", "message"});
}

// Body of both save and apply. An empty jobId is refused by the minimum of 1, while empty notes
// are allowed.
json job_notes_schema() {
  return schema::object(
      {{"jobId", schema::text(1, max_id)}, {"notes", schema::text(0, max_notes)}},
      {"jobId"});
}

// Holds its own copies of the strings, so it stays valid after the parsed body is gone. The notes
// stay optional because the two callers treat absence differently: save passes the optional on,
// while apply turns it into empty text.
struct JobNotes {
  std::string job_id;
  std::optional<std::string> notes;
};

// { jobId, notes? }: the body of saving and applying.
Result<JobNotes> job_notes_body(const RequestContext& context) {
  // Checks run in a fixed order (body, unknown keys, jobId, notes) and the first failure is
  // returned, so a client learns of one problem at a time.
  auto body = context.object_body();
  if (!body) return fail(body.error());
  JsonFields fields(*body);
  static constexpr std::array<std::string_view, 2> keys{"jobId", "notes"};
  // Refuses a body with any other key, so a misspelled "note" gives an error and the text is not
  // silently dropped. A new field has to be added to this key list as well as to job_notes_schema.
  if (auto known = fields.only(keys); !known) return fail(known.error());
  auto job_id = fields.required_text("jobId", max_id);
  if (!job_id) return fail(job_id.error());
  auto notes = fields.text("notes", max_notes);
  // This tests whether reading failed, for instance on text that is too long. Absent notes are not
  // a failure and leave the optional empty.
  if (!notes) return fail(notes.error());
  return JobNotes{*job_id, *notes};
}

// Documentation only: parse_job_query does the actual reading, so a new filter needs a change in
// both places. The values are positional, which is why limit and offset pass nullptr for the
// example they do not have: the type comes after it.
std::vector<ParameterDoc> list_parameters() {
  return {
      {"search", "Text found in the title, company or description (case-insensitive)"},
      {"location", "Text found in the location"},
      {"remote", "true for remote jobs only", false, "true", "boolean"},
      {"experienceLevel", "entry, junior, mid, senior, principal or director", false, "senior"},
      {"studioType", "AAA, Indie, Mobile, VR/AR, Platform, Esports or Unknown"},
      {"platform", "PC, Console, Mobile, VR, AR, Web, Switch, PlayStation, Xbox or Steam"},
      {"genre", "One of the 21 game genres (RPG, Shooter, Puzzle…)"},
      {"source",
       "greenhouse, lever, recruitee, workable, ashby, smartrecruiters, teamtailor, "
       "workday"},
      {"limit", "At most this many jobs (all when absent)", false, nullptr, "integer"},
      {"offset", "Skip this many jobs first", false, nullptr, "integer"},
  };
}

}  // namespace

// Shared helpers are built first and the routes after them. Handlers keep references to the
// database and settings, so those objects must outlive the router.
void add_jobs_routes(Router& router, AppContext& app) {
  // This is the name behind every schema::ref("Job") in the file.
  router.add_schema("Job", job_schema());
  // These locals are references on purpose. A lambda that captures a reference by reference is
  // bound to the object behind it, so the handlers stay valid after this function returns. Turning
  // either local into a value would leave them pointing at a dead copy.
  Database& database = app.database;
  SettingsService& settings = app.settings;
  // Shared by the handler's copies; it also keeps two refreshes from running at once.
  auto refresher = std::make_shared<JobRefresher>(app.database, app.fetcher);
  // Shared by two handlers: the refresh always sweeps, while the list sweeps only when one is due.
  auto archiver = std::make_shared<JobArchiver>(app.database, app.settings);
  // Saved jobs and applications never hold archived jobs, so the list reads the jobs table only.
  auto catalogue = std::make_shared<TableAnswerCache>(
      database, std::vector<std::string_view>{"jobs"},
      [](Connection& connection) { return list_jobs_answer(connection, JobQuery{}); });
  // The jobs table is named as well because each saved entry embeds its job. With saved_jobs
  // alone, a refresh that changes a job would not count as a change to this answer. The
  // applications cache below names jobs for the same reason.
  auto saved = std::make_shared<TableAnswerCache>(
      database, std::vector<std::string_view>{"saved_jobs", "jobs"}, json_builder(saved_jobs_answer));
  auto applications = std::make_shared<TableAnswerCache>(
      database, std::vector<std::string_view>{"job_applications", "jobs"},
      json_builder(applications_answer));
  // Used in two steps within a refresh: start sets the portal runs going and finish collects them.
  auto portals = std::make_shared<PortalRefresh>(app.scheduler, app.runs);
  router.add(
      {.method = Method::post,
       .pattern = "/api/jobs/refresh",
       .doc = jobs_doc(
           "Refresh jobs from the sources", "refreshJobs",
           "Fetches the Greenhouse boards, Lever companies and company boards configured under "
           "automationSettings.jobProviders, and the enabled gaming portals through scrape runs "
           "(reported as sources of type portal), classifies the jobs with the job taxonomy and "
           "upserts them (saved and applied jobs keep their state; the same posting on two "
           "boards is kept once). Each source is reported with status ok, partial or error; a "
           "failing source does not stop the others. 503 only when every source fails, 409 "
           "while another refresh runs.")
                  .takes_no_body()
                  .answers(refresh_schema())
                  .fails(409, "Another refresh is running")
                  .fails(503, "No job source could be read"),
       .handler = [&settings, refresher, archiver,
                   portals](const RequestContext&) -> Result<HttpResponse> {
         // Settings are read for each refresh, so a change to the job providers applies to the
         // next one without a restart.
         auto stored = settings.stored_members();
         if (!stored) return fail(stored.error());
         // The portal runs read their pages while the boards are fetched here.
         const auto started = portals->start(*stored);
         // One time point serves both the refresh and the sweep after it, so both judge the jobs
         // by the same instant.
         const auto now = std::chrono::system_clock::now();
         // The callback lets the refresher ask for the portal results at the point where it needs
         // them, with five minutes passed to finish as the limit. It borrows started and the
         // handler's captures by reference, so it has to be called before refresh returns and must
         // not be kept.
         auto refreshed = refresher->refresh(*stored, now, [&] {
           return portals->finish(started, std::chrono::minutes(5));
         });
         // When the refresh fails, for example because another one is running, the request ends
         // here and the sweep below is skipped.
         if (!refreshed) return fail(refreshed.error());
         // The sweep has to follow the refresh. With the 30-day setting, a job last listed 31 days
         // ago but found again just now would otherwise be judged by its old listing and could be
         // archived. This is the unconditional sweep, not the one that waits until it is due.
         auto swept = archiver->sweep(now);
         if (!swept) return fail(swept.error());
         (*refreshed)["archived"] = swept->archived;
         return json_response(*refreshed);
       },
       .slow = true});
  router.add(
      {.method = Method::get,
       .pattern = "/api/jobs",
       .doc = jobs_doc("List jobs", "listJobs",
                       "The job catalogue, newest first, as { jobs: [...] }. Without filters "
                       "every listed job is sent (the board filters in the client), with an "
                       "ETag (If-None-Match gives 304) and compressed as Accept-Encoding allows "
                       "(br, gzip). Jobs no source has listed for "
                       "jobProviders.staleJobArchiveDays days (30) leave the list unless saved "
                       "or applied to; they stay readable by id and searchable.")
                  .with_query(list_parameters())
                  .answers(schema::object({{"jobs", schema::list(schema::ref("Job"))}}, {"jobs"})),
       .handler = [&database, archiver,
                   catalogue](const RequestContext& context) -> Result<HttpResponse> {
         // Parsing comes first, so a request with a bad filter is refused before any archiving is
         // done.
         auto query = parse_job_query(context.request().query);
         if (!query) return fail(query.error());
         // Archiving here keeps stale jobs out of the list even when nobody runs a refresh. It
         // must come before the answer is read, or this request could still show jobs that are
         // about to leave. An error in the sweep ends the request.
         if (auto swept = archiver->sweep_if_due(std::chrono::system_clock::now()); !swept) {
           return fail(swept.error());
         }
         // The cached answer was built with a default JobQuery, so it is right only for requests
         // that filter nothing. A request with remote=true has to take the database path below.
         // Any field added to JobQuery must also count in whole_catalogue, or a request using it
         // would get the full list.
         if (query->whole_catalogue()) {
           return catalogue->respond(context.request(), BrowserCache::may_keep);
         }
         // Filtered lists are queried afresh for each request and bypass the cache. The lambda
         // borrows the parsed query, which lives until the handler returns.
         auto answer = database.read(
             [&](Connection& connection) { return list_jobs_answer(connection, *query); });
         if (!answer) return fail(answer.error());
         HttpResponse response;
         // The answer is already the finished body text, so it is moved in directly and not built
         // again through json_response. The other response fields keep their defaults.
         response.body = std::move(*answer);
         return response;
       }});
  router.add({.method = Method::get,
              .pattern = "/api/jobs/saved",
              .doc = jobs_doc("List saved jobs", "listSavedJobs",
                              "Saved jobs, newest first: { id, jobId, notes, savedAt, job }.")
                         .answers(schema::list(
                             schema::object({{"id", schema::text()},
                                             {"jobId", schema::text()},
                                             {"notes", schema::nullable(schema::text())},
                                             {"savedAt", schema::date_time()},
                                             {"job", schema::ref("Job")}},
                                            {"id", "jobId", "savedAt", "job"}))),
              .handler = [saved](const RequestContext& context) {
                // No sweep is needed first, because saved jobs are not archived; the same holds
                // for the applications below. Both pass BrowserCache::never, where the catalogue
                // passes may_keep.
                return saved->respond(context.request(), BrowserCache::never);
              }});
  router.add({.method = Method::get,
              .pattern = "/api/jobs/applications",
              .doc = jobs_doc("List applications", "listJobApplications",
                              "Recorded applications, newest first: { id, jobId, status, notes, "
                              "appliedAt, updatedAt, job }.")
                         .answers(schema::list(application_schema())),
              .handler = [applications](const RequestContext& context) {
                return applications->respond(context.request(), BrowserCache::never);
              }});
  router.add(
      {.method = Method::get,
       .pattern = "/api/jobs/recommendations",
       .doc = jobs_doc("Recommended jobs", "jobRecommendations",
                       "Jobs not yet saved or applied to, best match first, each with matchScore "
                       "(0-100), breakdown (skills, experience, location) and matchSource: ai "
                       "when the last AI match scored it, else profile (ranked from the profile, "
                       "mapped skills and saved jobs).")
                  .with_query({{"limit", "How many (1-50, default 12)", false, 12, "integer"}})
                  .answers(schema::object(
                      {{"recommendations",
                        schema::list(schema::described(
                            schema::ref("Job"), "A job with matchScore, breakdown and matchSource "
                                                "(ai or profile)"))}},
                      {"recommendations"})),
       .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
         // The default has to match the 12 given in the parameter doc above.
         std::size_t limit = 12;
         if (auto text = context.query("limit")) {
           // Borrows the list parser for the number by handing it a query with limit alone. A
           // value such as abc fails in the parser, while 51 parses and is stopped by the
           // comparison; both get the same message. The order of the test matters, since query may
           // be dereferenced only after it is known to hold a value. It also relies on the parser
           // setting limit whenever the key is present.
           auto query = parse_job_query({{"limit", *text}});
           if (!query || *query->limit > 50) {
             return fail(Status::invalid("limit must be a whole number from 1 to 50"));
           }
           limit = static_cast<std::size_t>(*query->limit);
         }
         return json_answer(database.read(
             [&](Connection& connection) { return recommendations_answer(connection, limit); }));
       }});
  // The literal GET paths above, such as /api/jobs/saved, also have the shape of this pattern,
  // with "saved" in the place of the id. They are registered before it, and a new literal path
  // belongs above it too.
  router.add(
      {.method = Method::get,
       .pattern = "/api/jobs/{id}",
       .doc = jobs_doc("Read a job", "getJob", "One job record; 404 when the id is unknown.")
                  .answers(schema::ref("Job"))
                  .fails(404, "No job has this id"),
       .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
         // The result has two layers: the outer one says whether the read worked, the inner one
         // whether a job was found. No sweep or archive test happens here, which fits the promise
         // that archived jobs stay readable by id.
         auto job = database.read(
             [&](Connection& connection) { return find_job(connection, context.param("id")); });
         if (!job) return fail(job.error());
         // Tests the inner layer. A missing job is not a database error, so the handler has to
         // make the 404 itself.
         if (!*job) return fail(Status::not_found("Job not found"));
         return json_response(**job);
       }});
  router.add(
      {.method = Method::post,
       .pattern = "/api/jobs/save",
       .doc = jobs_doc("Save a job", "saveJob",
                       "Adds the job to the saved list (saving it again changes nothing) and "
                       "records job_saved in the activity history; the first save of a job earns "
                       "5 XP.")
                  .accepts(job_notes_schema(), {{"jobId", "greenhouse-riotgames-4012"}})
                  .answers(schema::object({{"saved", schema::boolean()},
                                           {"jobId", schema::text()},
                                           {"savedAt", schema::date_time()},
                                           {"alreadySaved", schema::boolean()},
                                           {"xpAwarded", schema::integer()}},
                                          {"saved", "jobId"}))
                  .fails(404, "No job has this id"),
       .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
         // The body is checked before the write begins, so a malformed request never reaches the
         // database.
         auto body = job_notes_body(context);
         if (!body) return fail(body.error());
         // Saving, the history lookup and the new history entry all use the same connection inside
         // one write call, and an error from any of them becomes the result of the whole call.
         return json_answer(database.write([&](Connection& connection) -> Result<json> {
           const auto now = std::chrono::system_clock::now();
           // The time is passed in as text and shared with the activity record below, so a new
           // save and its history entry carry the same moment.
           auto saved = save_job(connection, body->job_id, body->notes, iso8601(now));
           if (!saved) return fail(saved.error());
           // Prepared for the case of a repeated save, with 0 XP. The savedAt value comes from
           // what save_job returned and not from the clock here.
           json answer{{"saved", true},
                       {"jobId", body->job_id},
                       {"savedAt", saved->saved_at},
                       {"alreadySaved", !saved->newly_saved},
                       {"xpAwarded", 0}};
           // A job that is still saved returns at once, so repeating the request adds no entry to
           // the history.
           if (!saved->newly_saved) return answer;
           // This must run before record_action, which would itself put the job into the history
           // and make the answer true. Saving a job for the first time gives 5 XP; after unsaving
           // it, a second save is new again and is recorded, but the lookup finds the earlier
           // entry and the award is 0.
           auto before = action_recorded(connection, actions::job_saved, body->job_id);
           if (!before) return fail(before.error());
           auto recorded = record_action(connection,
                                         {.action = actions::job_saved,
                                          .category = action_category::job_search,
                                          .xp = *before ? 0 : first_save_xp,
                                          .subject = body->job_id},
                                         now);
           if (!recorded) return fail(recorded.error());
           // Reports what record_action says was awarded, not the amount that was asked for.
           answer["xpAwarded"] = recorded->xp_awarded;
           return answer;
         }));
       }});
  router.add({.method = Method::del,
              .pattern = "/api/jobs/save/{jobId}",
              .doc = jobs_doc("Unsave a job", "unsaveJob",
                              "Removes the job from the saved list; 404 when it is not saved.")
                         .answers(schema::object(
                             {{"saved", schema::boolean()}, {"jobId", schema::text()}},
                             {"saved", "jobId"}))
                         .fails(404, "The job is not saved"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                // An owned copy, used both for the removal and in the answer.
                const std::string job_id(context.param("jobId"));
                return json_answer(database.write([&](Connection& connection) -> Result<json> {
                  // A job that is not saved makes unsave_job fail, and that error becomes the
                  // reply. The activity history is left alone, which is what lets the save handler
                  // recognise a job that was saved before.
                  if (auto done = unsave_job(connection, job_id); !done) return fail(done.error());
                  return json{{"saved", false}, {"jobId", job_id}};
                }));
              }});
  router.add(
      {.method = Method::post,
       .pattern = "/api/jobs/apply",
       .doc = jobs_doc("Apply to a job", "applyToJob",
                       "Records an application (status applied) with optional notes and "
                       "job_applied in the activity history (25 XP). 409 when an application to "
                       "the job is already recorded.")
                  .accepts(job_notes_schema(),
                           {{"jobId", "greenhouse-riotgames-4012"},
                            {"notes", "Referred by a friend on the team"}})
                  .answers(application_schema())
                  .fails(404, "No job has this id")
                  .fails(409, "An application to this job is already recorded"),
       .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
         auto body = job_notes_body(context);
         if (!body) return fail(body.error());
         return json_answer(database.write([&](Connection& connection) -> Result<json> {
           const auto now = std::chrono::system_clock::now();
           // Absent notes become empty text here, so an application does not distinguish between
           // leaving them out and sending an empty string.
           auto application =
               apply_to_job(connection, body->job_id, body->notes.value_or(""), iso8601(now));
           // An unknown job or a second application stops here, before anything is recorded, so
           // the 25 XP are asked for only once an application has been accepted.
           if (!application) return fail(application.error());
           auto recorded = record_action(connection,
                                         {.action = actions::job_applied,
                                          .category = action_category::job_search,
                                          .xp = application_xp,
                                          .subject = body->job_id},
                                         now);
           if (!recorded) return fail(recorded.error());
           (*application)["xpAwarded"] = recorded->xp_awarded;
           // The move is needed because application is a Result and dereferencing it gives an
           // lvalue; a plain return would copy the whole JSON object.
           return std::move(*application);
         }));
       }});
}

}  // namespace korvane::server
