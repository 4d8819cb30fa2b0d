/*
 * Turns an action requested in an AI chat into a job_apply run. The request passes through field
 * checks, look-ups of the records it names and the job-apply safeguards, and only then goes to the
 * scheduler. The first check that fails returns its error, so nothing is submitted for a request
 * that is only partly valid. The input is built up along the way and must be complete before the
 * safeguards read it.
 */
#include "ai/automation_action.hpp"

#include <array>

#include "automation/job_apply_checks.hpp"
#include "automation/run_scheduler.hpp"
#include "core/json_fields.hpp"
#include "core/text.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::size_t id_length = 200;
constexpr std::size_t url_length = 2000;

// The query must take the id as its one parameter; any row counts as found. A database failure is
// passed on as it is, so only a missing row becomes not_found.
Outcome must_exist(Database& database, std::string_view sql, const std::string& id,
                   std::string_view what) {
  return database.read([&](Connection& connection) -> Outcome {
    auto statement = connection.prepare(sql);
    if (!statement) return fail(statement.error());
    statement->bind(1, id);
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return fail(Status::not_found(std::string(what) + " " + id + " was not found"));
    return {};
  });
}

}  // namespace

Result<json> start_automation_action(Database& database, RunScheduler& scheduler,
                                     const json& body) {
  JsonFields fields(body);
  static constexpr std::array<std::string_view, 5> keys{"action", "jobUrl", "resumeId",
                                                        "coverLetterId", "jobId"};
  // A misspelt key is refused instead of ignored, so a request cannot silently lose its cover
  // letter or job.
  if (auto known = fields.only(keys); !known) return fail(known.error());
  static constexpr std::array<std::string_view, 1> actions{"job_apply"};
  auto action = fields.one_of("action", actions);
  if (!action) return fail(action.error());
  if (!*action) return fail(Status::invalid("action is required"));
  auto job_url = fields.required_text("jobUrl", url_length);
  if (!job_url) return fail(job_url.error());
  const auto lowered = to_lower(*job_url);
  if (!lowered.starts_with("http://") && !lowered.starts_with("https://")) {
    return fail(Status::invalid("jobUrl must be an http or https address"));
  }
  auto resume_id = fields.required_text("resumeId", id_length);
  if (!resume_id) return fail(resume_id.error());
  if (auto found = must_exist(database, "SELECT 1 FROM resumes WHERE id = ?1", *resume_id,
                              "The resume");
      !found) {
    return fail(found.error());
  }
  json input{{"jobUrl", *job_url}, {"resumeId", *resume_id}, {"source", "ai-chat"}};
  RunStart start{.type = "job_apply"};
  for (const auto& [key, sql, what] :
       {std::tuple{"coverLetterId", "SELECT 1 FROM cover_letters WHERE id = ?1", "The cover letter"},
        std::tuple{"jobId", "SELECT 1 FROM jobs WHERE id = ?1", "The job"}}) {
    auto id = fields.text(key, id_length);
    if (!id) return fail(id.error());
    const auto given = trim(id->value_or(""));
    // A missing or blank optional id is left out of the input, while one that is given but unknown
    // fails the whole request.
    if (given.empty()) continue;
    if (auto found = must_exist(database, sql, given, what); !found) return fail(found.error());
    input[key] = given;
    // The key is a C string here; without string_view the comparison would be between pointers,
    // not texts.
    if (std::string_view(key) == "jobId") start.job_id = given;
  }
  // Set before the safeguards run, because they are given this same input.
  input["postingKey"] = posting_key(*job_url);
  // The same safeguards as the job-apply view: do-not-apply list, daily cap, applied before.
  if (auto allowed = database.read([&](Connection& connection) {
        return check_job_apply(connection, input, std::chrono::system_clock::now());
      });
      !allowed) {
    return fail(allowed.error());
  }
  // Moved only now, since the check above still reads the input.
  start.input = std::move(input);
  auto run = scheduler.submit(std::move(start));
  if (!run) return fail(run.error());
  // The id and status are repeated beside the full run, so a caller can use them without looking
  // inside it.
  return json{{"runId", (*run)["id"]}, {"status", (*run)["status"]}, {"run", *run}};
}

}  // namespace korvane::server
