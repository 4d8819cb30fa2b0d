/*
 * Decides whether an automated application may go ahead, using only the run's input and the
 * database. The main check first confirms the documents exist, then looks the posting up in the
 * catalogue to learn its company and host, and tests these against the stored policy, the day's
 * count and earlier applications. The first obstacle ends it: bad input is reported as invalid, a
 * refusal by a safeguard as a conflict. Postings are compared between runs through a normalised
 * URL key.
 */
#include "automation/job_apply_checks.hpp"

#include "automation/apply_policy.hpp"
#include "automation/run_requests.hpp"
#include "core/text.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// True when the query yields a row. The SQL may use ?1 only.
Result<bool> exists(Connection& connection, std::string_view sql, const std::string& id) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  statement->bind_all(id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  return *row;
}

// A count(*) without grouping yields one row even when nothing matches, so column 0 is read
// without looking at the step's answer.
Result<std::int64_t> count(Connection& connection, std::string_view sql, const std::string& a,
                           const std::string& b) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  statement->bind_all(a, b);
  auto row = statement->step();
  if (!row) return fail(row.error());
  return statement->integer(0);
}

}  // namespace

std::string posting_key(std::string_view url) {
  std::string key = trim(url);
  if (const auto hash = key.find('#'); hash != std::string::npos) key.erase(hash);
  const auto scheme_end = key.find("://");
  // The search starts after "://", so the slashes of the scheme are not taken for the start of the
  // path.
  const auto path_start = key.find('/', scheme_end == std::string::npos ? 0 : scheme_end + 3);
  const auto head_end = path_start == std::string::npos ? key.size() : path_start;
  key = to_lower(key.substr(0, head_end)) + key.substr(head_end);
  while (key.ends_with("/")) key.pop_back();
  return key;
}

Result<PostingFacts> posting_facts(Connection& connection, const json& input) {
  PostingFacts facts;
  const auto url = input.value("jobUrl", std::string());
  facts.host = url_host(url);
  // A job can match by id, by its URL or by its application URL. The sort puts the id match first,
  // so a different job sharing the URL cannot hide the one that was asked for.
  auto statement = connection.prepare(
      "SELECT id, company FROM jobs WHERE (?1 IS NOT NULL AND id = ?1) OR url = ?2 OR "
      "json_extract(data, '$.applicationUrl') = ?2 ORDER BY id = ?1 DESC LIMIT 1");
  if (!statement) return fail(statement.error());
  const std::optional<std::string> job_id =
      input.contains("jobId") ? std::optional(input["jobId"].get<std::string>()) : std::nullopt;
  statement->bind_all(job_id, url);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (*row) {
    facts.job_id = statement->text(0);
    facts.company = statement->text(1);
  }
  // A row found only through the URL does not make up for an unknown job id: the request is
  // refused, not moved to another job.
  if (job_id && facts.job_id != job_id) {
    return fail(Status::invalid("No job " + *job_id + " in the catalogue"));
  }
  return facts;
}

Outcome check_job_apply(Connection& connection, const json& input, SystemTime now,
                        const std::string& self) {
  const auto resume_id = input.value("resumeId", std::string());
  auto resume = exists(connection, "SELECT 1 FROM resumes WHERE id = ?1", resume_id);
  if (!resume) return fail(resume.error());
  if (!*resume) return fail(Status::invalid("No resume " + resume_id + " to apply with"));
  if (input.contains("coverLetterId")) {
    const auto letter_id = input["coverLetterId"].get<std::string>();
    auto letter = exists(connection, "SELECT 1 FROM cover_letters WHERE id = ?1", letter_id);
    if (!letter) return fail(letter.error());
    if (!*letter) return fail(Status::invalid("No cover letter " + letter_id));
  }

  auto facts = posting_facts(connection, input);
  if (!facts) return fail(facts.error());
  auto policy = load_apply_policy(connection);
  if (!policy) return fail(policy.error());
  // For a posting outside the catalogue the company is empty, which leaves the host to match on.
  if (auto entry = blocking_entry(*policy, facts->company, facts->host); !entry.empty()) {
    return fail(Status::conflict("\"" + entry +
                                 "\" is on your do-not-apply list, so no application is made"));
  }

  const auto day_start = local_day_start(local_date(now));
  // The run under check is left out, or it would count against itself when it starts. With a cap
  // of 10, nine other runs today let this one pass and ten refuse it. Failed and cancelled runs
  // use up no place.
  auto today = count(connection,
                     "SELECT count(*) FROM automation_runs WHERE type = 'job_apply' AND "
                     "created_at >= ?1 AND status NOT IN ('error', 'cancelled') AND id <> ?2",
                     iso8601(day_start.value_or(now)), self);
  if (!today) return fail(today.error());
  if (*today >= policy->daily_cap) {
    return fail(Status::conflict("The daily cap of " + std::to_string(policy->daily_cap) +
                                 " automated applications is reached; more can start tomorrow"));
  }

  // This covers applications in the pipeline however they were made, but needs a catalogue job;
  // the key comparison below also works without one.
  if (facts->job_id) {
    auto applied = exists(connection, "SELECT 1 FROM job_applications WHERE job_id = ?1",
                          *facts->job_id);
    if (!applied) return fail(applied.error());
    if (*applied) return fail(Status::conflict("You have already applied to this job"));
  }
  // SQLite reads a JSON true as 1, so any run that did submit blocks the posting, whatever its
  // status. A run that ended without submitting leaves it free for another try. Runs match only if
  // their input holds a postingKey made by the same function.
  auto twice = count(connection,
                     "SELECT count(*) FROM automation_runs WHERE type = 'job_apply' AND id <> ?2 "
                     "AND json_extract(input, '$.postingKey') = ?1 AND (status IN ('pending', "
                     "'running') OR json_extract(output, '$.submitted') = 1)",
                     posting_key(input.value("jobUrl", std::string())), self);
  if (!twice) return fail(twice.error());
  if (*twice > 0) {
    return fail(Status::conflict(
        "This posting was already applied to, or an application to it is under way"));
  }
  return {};
}

Result<std::optional<std::string>> verify_resume_id(Connection& connection) {
  // The id settles ties, so the same resume is chosen each time.
  auto statement = connection.prepare(
      "SELECT id FROM resumes ORDER BY is_default DESC, updated_at DESC, id LIMIT 1");
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<std::string>();
  return std::optional(statement->text(0));
}

}  // namespace korvane::server
