#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>

#include "automation/apply_policy.hpp"
#include "automation/automation_settings.hpp"
#include "automation/capability_audit.hpp"
#include "automation/job_apply_checks.hpp"
#include "automation/run_requests.hpp"
#include "automation/run_scheduler.hpp"
#include "automation/run_supervisor.hpp"
#include "config/server_config.hpp"
#include "core/file_util.hpp"
#include "routes/automation_schemas.hpp"
#include "routes/routes.hpp"
#include "settings/settings_service.hpp"
#include "storage/database.hpp"
#include "storage/run_store.hpp"
#include "storage/singleton_document.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// How long a request that answers a finished run waits for it: a scrape reads pages politely
// one at a time, a reply may be drafted by a local model.
constexpr auto scrape_wait = 330s;
constexpr auto email_wait = 330s;

RouteDoc automation_doc(std::string summary, std::string operation_id, std::string description) {
  return documented("Automation", std::move(summary), std::move(operation_id),
                    std::move(description));
}

const json job_apply_example{{"jobUrl", "https://boards.greenhouse.io/riotgames/jobs/4012"},
                             {"resumeId", "resume-1"},
                             {"coverLetterId", "letter-1"},
                             {"jobId", "greenhouse-riotgames-4012"}};
const json email_example{{"subject", "Interview follow-up regarding gameplay engineer role"},
                         {"message", "Hi Ada, thanks for your time today. Could you send two "
                                     "slots for a second interview next week?"},
                         {"tone", "professional"},
                         {"sender", "recruiter@studio.example"},
                         {"recipientEmail", "recruiter@studio.example"},
                         {"deliverAfterGeneration", false}};

json with_run_at(json example) {
  example["runAt"] = "2030-01-01T09:00:00.000Z";
  return example;
}

bool is_run_id(std::string_view id) {
  return id.size() >= 8 && id.size() <= 128 && std::ranges::all_of(id, [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
         });
}

// A screenshot file of a run: a plain name inside the run's screenshot folder, nothing that
// leads out of it.
Result<std::filesystem::path> screenshot_file(const std::filesystem::path& runs_root,
                                              const std::string& run_id, const json& run,
                                              std::string_view index_text) {
  if (index_text.empty() || index_text.size() > 4 ||
      !std::ranges::all_of(index_text, [](char c) { return c >= '0' && c <= '9'; })) {
    return fail(Status::not_found("No such screenshot"));
  }
  const auto index = static_cast<std::size_t>(std::stoul(std::string(index_text)));
  const auto& shots = run["screenshots"];
  if (!shots.is_array() || index >= shots.size() || !shots[index].is_string()) {
    return fail(Status::not_found("No such screenshot"));
  }
  const auto name = shots[index].get<std::string>();
  const bool plain = !name.empty() && name.front() != '.' &&
                     std::ranges::all_of(name, [](char c) {
                       return std::isalnum(static_cast<unsigned char>(c)) || c == '-' ||
                              c == '_' || c == '.';
                     });
  if (!plain) return fail(Status::not_found("No such screenshot"));
  const auto folder = runs_root / run_id / "screenshots";
  const auto path = folder / name;
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::is_regular_file(status)) {
    return fail(Status::not_found("The screenshot is no longer kept"));
  }
  const auto real = std::filesystem::canonical(path, error);
  const auto root = std::filesystem::canonical(folder, error);
  if (error || real.parent_path() != root) return fail(Status::not_found("No such screenshot"));
  return real;
}

}  // namespace

void add_automation_routes(Router& router, AppContext& app) {
  Database& database = app.database;
  SettingsService& settings = app.settings;
  RunSupervisor& runs = app.runs;
  RunScheduler& scheduler = app.scheduler;
  const ServerConfig& config = app.config;
  const auto runs_root = config.data_dir / "automation" / "runs";
  add_automation_schemas(router);

  // Records the run (queued, or scheduled with runAt) and answers its record.
  const auto submit = [&scheduler](Result<RunRequestBody> request) -> Result<json> {
    if (!request) return fail(request.error());
    return scheduler.submit(std::move(request->start), request->run_at);
  };
  const auto job_apply = [&database, submit](const RequestContext& context,
                                             bool scheduled) -> Result<HttpResponse> {
    auto body = context.object_body();
    if (!body) return fail(body.error());
    const auto now = std::chrono::system_clock::now();
    auto request = job_apply_request(*body, scheduled, now);
    if (!request) return fail(request.error());
    request->start.input["postingKey"] = posting_key(request->start.input["jobUrl"].get<std::string>());
    if (auto allowed = database.read([&](Connection& connection) {
          return check_job_apply(connection, request->start.input, now);
        });
        !allowed) {
      return fail(allowed.error());
    }
    return json_answer(submit(std::move(request)));
  };

  router.add(
      {.method = Method::get,
       .pattern = "/api/automation",
       .doc = automation_doc("Automation overview", "automationOverview",
                             "Counts of runs by status and type, and how many run at once.")
                  .answers(automation_schema::overview()),
       .handler = [&database, &settings](const RequestContext&) -> Result<HttpResponse> {
         auto stored = settings.stored_members();
         if (!stored) return fail(stored.error());
         return json_answer(database.read([&](Connection& connection) -> Result<json> {
           auto statement = connection.prepare(
               "SELECT type, status, count(*) FROM automation_runs GROUP BY type, status");
           if (!statement) return fail(statement.error());
           json by_status = json::object();
           json by_type = json::object();
           std::int64_t total = 0;
           while (true) {
             auto row = statement->step();
             if (!row) return fail(row.error());
             if (!*row) break;
             const auto n = statement->integer(2);
             by_type[statement->text(0)] = by_type.value(statement->text(0), 0) + n;
             by_status[statement->text(1)] = by_status.value(statement->text(1), 0) + n;
             total += n;
           }
           return json{{"totalRuns", total},
                       {"byStatus", by_status},
                       {"byType", by_type},
                       {"maxConcurrentRuns",
                        automation_settings_from(*stored).max_concurrent_runs}};
         }));
       }});
  router.add({.method = Method::post,
              .pattern = "/api/automation/job-apply",
              .doc = automation_doc(
                  "Apply to a job posting in the browser", "automationJobApply",
                  "Starts a job_apply run: Chromium opens the posting, follows it to the "
                  "application form, fills it from the profile and the resume (the AI maps only "
                  "what the profile cannot answer), uploads the resume PDF and cover letter, and "
                  "stops for review before the final submit unless submitting is switched on in "
                  "the apply policy. Answers the run (status pending) at once; follow it on "
                  "/api/ws/automation. 409 for a company on the do-not-apply list, the daily cap, "
                  "or a posting already applied to.")
                  .accepts(automation_schema::job_apply_request(false), job_apply_example)
                  .answers(schema::ref("AutomationRun"))
                  .fails(409, "Do-not-apply list, daily cap reached, already applied, or too many runs waiting"),
              .handler = [job_apply](const RequestContext& context) {
                return job_apply(context, false);
              }});
  router.add({.method = Method::post,
              .pattern = "/api/automation/job-apply/schedule",
              .doc = automation_doc("Schedule a job application", "automationJobApplySchedule",
                                    "As /api/automation/job-apply, started at runAt (ISO-8601, in "
                                    "the future); the run waits as pending, also across restarts.")
                         .accepts(automation_schema::job_apply_request(true),
                                  with_run_at(job_apply_example))
                         .answers(schema::ref("AutomationRun"))
                         .fails(409, "Do-not-apply list, daily cap reached, or already applied"),
              .handler = [job_apply](const RequestContext& context) {
                return job_apply(context, true);
              }});
  router.add(
      {.method = Method::post,
       .pattern = "/api/automation/email-response",
       .doc = automation_doc(
           "Draft (and send) a reply to an e-mail", "automationEmailResponse",
           "Runs an email run and answers when it has ended: { runId, reply, provider, model, "
           "delivered, recipientEmail, deliveredAt, messageId }. The AI routed for emailResponse "
           "drafts the reply in the tone asked for; with deliverAfterGeneration the reply goes "
           "to recipientEmail over the SMTP transport of the settings. 503 with the reason when "
           "the AI or the mail server fails (the server's own answer is quoted).")
                  .accepts(automation_schema::email_request(false), email_example)
                  .answers(automation_schema::email_result())
                  .fails(503, "The AI provider or the mail server failed; the reason is quoted"),
       .handler = [submit, &runs](const RequestContext& context) -> Result<HttpResponse> {
         auto body = context.object_body();
         if (!body) return fail(body.error());
         auto run = submit(email_request(*body, false, std::chrono::system_clock::now()));
         if (!run) return fail(run.error());
         const auto run_id = (*run)["id"].get<std::string>();
         auto ended = runs.wait_for_end(run_id, email_wait);
         if (!ended) return fail(ended.error());
         const auto& output = (*ended)["output"];
         if ((*ended)["status"] != "success" || !output.is_object()) {
           std::string reason = "The e-mail run did not finish";
           if (output.is_object() && output.value("error", json()).is_string()) {
             reason = output["error"].get<std::string>();
           } else if ((*ended)["error"].is_object()) {
             reason = (*ended)["error"].value("message", reason);
           }
           if (output.is_object() && output.value("reply", json()).is_string()) {
             reason += " The drafted reply is kept with run " + run_id + ".";
           }
           return fail(Status::unavailable(reason));
         }
         return json_response(json{{"runId", run_id},
                                   {"status", (*ended)["status"]},
                                   {"reply", output.value("reply", "")},
                                   {"subject", output.value("subject", "")},
                                   {"provider", output.value("provider", "")},
                                   {"model", output.value("model", "")},
                                   {"delivered", output.value("delivered", false)},
                                   {"recipientEmail", output.value("recipientEmail", json())},
                                   {"deliveredAt", output.value("deliveredAt", json())},
                                   {"messageId", output.value("messageId", json())}});
       }});
  router.add({.method = Method::post,
              .pattern = "/api/automation/email-response/schedule",
              .doc = automation_doc("Schedule an e-mail reply", "automationEmailResponseSchedule",
                                    "Records an email run that starts at runAt; answers the run.")
                         .accepts(automation_schema::email_request(true), with_run_at(email_example))
                         .answers(schema::ref("AutomationRun")),
              .handler = [submit](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                return json_answer(
                    submit(email_request(*body, true, std::chrono::system_clock::now())));
              }});
  router.add(
      {.method = Method::post,
       .pattern = "/api/automation/scrape",
       .doc = automation_doc(
           "Scrape studios or a gaming job portal", "automationScrape",
           "Runs a scrape run for target studios or jobs_<portal> (hitmarker, grackle, "
           "workwithindies, remotegamejobs, gamesjobsdirect, pocketgamer) and answers the run "
           "once it has ended (output: scraped, upserted, inserted, updated, duplicates, "
           "studiosCreated, enriched, errors).")
                  .accepts(automation_schema::scrape_request(false), json{{"target", "jobs_hitmarker"}})
                  .answers(schema::ref("AutomationRun")),
       .handler = [submit, &runs](const RequestContext& context) -> Result<HttpResponse> {
         auto body = context.object_body();
         if (!body) return fail(body.error());
         auto run = submit(scrape_request(*body, false, std::chrono::system_clock::now()));
         if (!run) return fail(run.error());
         return json_answer(runs.wait_for_end((*run)["id"].get<std::string>(), scrape_wait));
       }});
  router.add({.method = Method::post,
              .pattern = "/api/automation/scrape/schedule",
              .doc = automation_doc("Schedule a scrape", "automationScrapeSchedule",
                                    "Records a scrape run that starts at runAt; answers the run.")
                         .accepts(automation_schema::scrape_request(true),
                                  json{{"target", "studios"}, {"runAt", "2030-01-01T09:00:00Z"}})
                         .answers(schema::ref("AutomationRun")),
              .handler = [submit](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                return json_answer(
                    submit(scrape_request(*body, true, std::chrono::system_clock::now())));
              }});
  router.add(
      {.method = Method::get,
       .pattern = "/api/automation/runs",
       .doc = automation_doc("List automation runs", "automationRuns",
                             "Runs, newest first, as a list of run records.")
                  .with_query({{"type", "scrape, job_apply or email"},
                               {"status", "pending, running, success, error or cancelled"},
                               {"limit", "At most this many (1-500, default 200)", false, 200,
                                "integer"}})
                  .answers(schema::list(schema::ref("AutomationRun"))),
       .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
         RunFilter filter;
         if (auto type = context.query("type"); type && !type->empty()) {
           if (std::ranges::find(run_types, *type) == run_types.end()) {
             return fail(Status::invalid("type must be scrape, job_apply or email"));
           }
           filter.type = *type;
         }
         if (auto status = context.query("status"); status && !status->empty()) {
           if (std::ranges::find(run_statuses, *status) == run_statuses.end()) {
             return fail(
                 Status::invalid("status must be pending, running, success, error or cancelled"));
           }
           filter.status = *status;
         }
         if (auto limit = context.query("limit")) {
           const bool digits = !limit->empty() && limit->size() <= 3 &&
                               std::ranges::all_of(*limit, [](char c) { return c >= '0' && c <= '9'; });
           const int value = digits ? std::stoi(*limit) : 0;
           if (value < 1 || value > 500) return fail(Status::invalid("limit must be 1 to 500"));
           filter.limit = static_cast<std::size_t>(value);
         }
         return json_answer(
             database.read([&](Connection& connection) { return list_runs(connection, filter); }));
       }});
  router.add({.method = Method::get,
              .pattern = "/api/automation/runs/{id}",
              .doc = automation_doc("Read a run", "automationRun",
                                    "The run record; 404 when there is none.")
                         .answers(schema::ref("AutomationRun"))
                         .fails(404, "No run has this id"),
              .handler = [&database](const RequestContext& context) {
                const std::string id(context.param("id"));
                return json_answer(
                    database.read([&](Connection& connection) { return load_run(connection, id); }));
              }});
  router.add({.method = Method::get,
              .pattern = "/api/automation/runs/{id}/events",
              .doc = automation_doc("A run's events", "automationRunEvents",
                                    "Every event stored for the run, in sequence order, as "
                                    "{ events: [...] }; the socket sends the same.")
                         .answers(schema::object({{"events", schema::list(schema::ref("RunEvent"))}},
                                                 {"events"}))
                         .fails(404, "No run has this id"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                const std::string id(context.param("id"));
                return json_answer(database.read([&](Connection& connection) -> Result<json> {
                  if (auto run = load_run(connection, id); !run) return fail(run.error());
                  auto events = run_events(connection, id);
                  if (!events) return fail(events.error());
                  return json{{"events", std::move(*events)}};
                }));
              }});
  router.add(
      {.method = Method::post,
       .pattern = "/api/automation/runs/{id}/cancel",
       .doc = automation_doc("Cancel a run", "automationRunCancel",
                             "Stops a running run, or ends a queued or scheduled one before it "
                             "starts; it ends as cancelled. 404 when the run is not live.")
                  .takes_no_body()
                  .answers(schema::ref("AutomationRun"))
                  .fails(404, "The run is not live"),
       .handler = [&runs](const RequestContext& context) -> Result<HttpResponse> {
         const std::string id(context.param("id"));
         if (auto cancelled = runs.cancel(id); !cancelled) return fail(cancelled.error());
         return json_answer(runs.wait_for_end(id, 10s));
       }});
  router.add(
      {.method = Method::get,
       .pattern = "/api/automation/capabilities",
       .doc = automation_doc(
           "Capability audit", "automationCapabilities",
           "Which automations this server can run with its configuration: job apply (runner and "
           "browser present), the studio scrape and each gaming portal (enabled, with a fallback "
           "URL), each with its issues, and a summary.")
                  .answers(schema::ref("CapabilityAudit")),
       .handler = [&settings, &config](const RequestContext&) -> Result<HttpResponse> {
         const AutomationEnvironment environment{
             .runner_available = ::access(config.runner_path.c_str(), X_OK) == 0,
             .browser_available = ::access(config.browser_path.c_str(), X_OK) == 0};
         return json_response(capability_audit(settings.stored_members(), environment));
       }});
  router.add({.method = Method::get,
              .pattern = "/api/automation/verify/context",
              .doc = automation_doc("Verify context", "automationVerifyContext",
                                    "{ resumeId }: the resume applications use unless another is "
                                    "chosen (the default resume, else the one changed last), or "
                                    "null without resumes.")
                         .answers(schema::object({{"resumeId", schema::nullable(schema::text())}},
                                                 {"resumeId"})),
              .handler = [&database](const RequestContext&) -> Result<HttpResponse> {
                auto resume = database.read(verify_resume_id);
                if (!resume) return fail(resume.error());
                return json_response(
                    json{{"resumeId", *resume ? json(**resume) : json(nullptr)}});
              }});
  router.add(
      {.method = Method::get,
       .pattern = "/api/automation/screenshots/{runId}/{n}",
       .doc = automation_doc("A run's screenshot", "automationScreenshot",
                             "The n-th screenshot (from 0) of the run as an image; 404 when the "
                             "run has none at that position or it is no longer kept.")
                  .answers({.media_type = "image/png",
                            .schema = schema::described(json{{"type", "string"}, {"format", "binary"}},
                                                        "PNG (or JPEG) image"),
                            .description = "The screenshot"})
                  .fails(404, "No such run or screenshot"),
       .handler = [&database, runs_root](const RequestContext& context) -> Result<HttpResponse> {
         const std::string run_id(context.param("runId"));
         if (!is_run_id(run_id)) return fail(Status::not_found("No such run"));
         auto run = database.read([&](Connection& connection) { return load_run(connection, run_id); });
         if (!run) return fail(run.error());
         auto path = screenshot_file(runs_root, run_id, *run, context.param("n"));
         if (!path) return fail(path.error());
         auto bytes = read_file(*path);
         if (!bytes) return fail(Status::not_found("The screenshot is no longer kept"));
         HttpResponse response;
         response.content_type = path->extension() == ".jpg" ? "image/jpeg" : "image/png";
         response.body = std::move(*bytes);
         response.set_header("Cache-Control", "private, max-age=3600");
         response.set_header("X-Content-Type-Options", "nosniff");
         return response;
       }});
  router.add({.method = Method::get,
              .pattern = "/api/automation/apply-policy",
              .doc = automation_doc(
                  "Job-apply safeguards", "automationApplyPolicy",
                  "{ submitApplications, dailyCap, doNotApply }: applications stop for review "
                  "before the final submit unless submitApplications is true; at most dailyCap "
                  "start per day; companies (or web domains) on doNotApply are never applied to.")
                  .answers(automation_schema::apply_policy()),
              .handler = [&database](const RequestContext&) -> Result<HttpResponse> {
                auto policy = database.read(load_apply_policy);
                if (!policy) return fail(policy.error());
                return json_response(apply_policy_answer(*policy));
              }});
  router.add({.method = Method::put,
              .pattern = "/api/automation/apply-policy",
              .doc = automation_doc("Change the job-apply safeguards", "automationApplyPolicyUpdate",
                                    "Replaces the safeguards; dailyCap 1-50.")
                         .accepts(automation_schema::apply_policy(),
                                  json{{"submitApplications", false},
                                       {"dailyCap", 10},
                                       {"doNotApply", {"Acme Games", "badjobs.example"}}})
                         .answers(automation_schema::apply_policy()),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                auto stored = validate_apply_policy(*body);
                if (!stored) return fail(stored.error());
                return json_answer(database.write([&](Connection& connection) -> Result<json> {
                  auto saved = save_document(connection, DocumentTable::automation_apply_policy,
                                             *stored);
                  if (!saved) return fail(saved.error());
                  return apply_policy_answer(apply_policy_from(saved->data));
                }));
              }});
}

}  // namespace korvane::server
