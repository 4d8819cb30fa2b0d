/*
 * Builds the JSON schemas that describe automation runs, their events, the capability audit, the
 * run requests and the scraper status records. Small functions compose nested schemas as plain
 * JSON values, and add_automation_schemas registers five of them on the router by name. Run
 * records and events point at two of those names through schema::ref, so the registered names and
 * the reference strings must stay equal. The functions in automation_schema return unnamed schemas
 * to their callers instead. Apart from the read-only status list there is no shared state, and
 * every call builds a new value.
 */
#include "routes/automation_schemas.hpp"

#include "automation/run_protocol.hpp"
#include "docs/schema.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Shared by the run record, the progress event and the last-run summary, so a status added here
// reaches all three. The views point at string literals, which live for the whole program.
const std::vector<std::string_view> statuses{"pending", "running", "success", "error",
                                             "cancelled"};

// Registered as RunnerError and referenced from the error member of a run event. The code list is
// closed, so a new runner code has to be added here before the schema admits it. Details is the
// one optional member, and the minimum length of 1 rules out an empty code source or message.
json runner_error_schema() {
  return schema::object({{"code", schema::one_of({"AUTOMATION_RUNTIME_ERROR", "AUTOMATION_TIMEOUT",
                                                  "AUTOMATION_CANCELLED", "SCRIPT_PROTOCOL_ERROR",
                                                  "SCRIPT_OUTPUT_INVALID",
                                                  "OUTPUT_PERSISTENCE_ERROR",
                                                  "OUTPUT_VALIDATION_ERROR", "NETWORK_ERROR",
                                                  "UNKNOWN_ERROR"})},
                         {"message", schema::text(1, 2000)},
                         {"details", schema::any_object()},
                         {"source", schema::text(1, 200)}},
                        {"code", "message", "source"});
}

// Registered as RunResult and used both for a stored run's output and for an event's result. It
// isn't passed through schema::closed as the request bodies are, because run kinds add members
// that aren't listed here. Success alone is required, so a reader must cope with missing lists.
json run_result_schema() {
  // A step needs an action and a status; the message may be missing or empty. These three step
  // statuses are separate from the run statuses above.
  const auto step = schema::object({{"action", schema::text(1, 200)},
                                    {"status", schema::one_of({"ok", "error", "skipped"})},
                                    {"message", schema::text(0, 2000)}},
                                   {"action", "status"});
  // Id, kind and path must be present and non-empty, while label and mimeType may be absent or
  // empty, so a consumer can't rely on the MIME type to tell artifacts apart.
  const auto artifact = schema::object(
      {{"id", schema::text(1, 120)},
       {"kind", schema::one_of({"screenshot", "trace", "document", "log"})},
       {"path", schema::text(1, 2000)},
       {"label", schema::text(0, 200)},
       {"mimeType", schema::text(0, 120)}},
      {"id", "kind", "path"});
  return schema::described(
      schema::object({{"success", schema::boolean()},
                      {"error", schema::nullable(schema::text(1, 2000))},
                      {"screenshots", schema::list(schema::text())},
                      {"artifacts", schema::list(artifact)},
                      {"steps", schema::list(step)}},
                     {"success"}),
      "What the run reported; each kind adds its own members (scraped, reply, filled…).");
}

// The type values are copied from run_types, so a run type added there appears here without an
// edit. Members outside the required list may be absent as well as null, and readers have to treat
// both as no value.
json run_schema() {
  // One nullable integer schema serves progress, the step counters, the exit code and the
  // duration, so changing it changes all five.
  const auto count = schema::nullable(schema::integer());
  // The error member starts from an empty schema, which accepts any value, because the field can
  // hold null, a text or an object. Its permitted forms are therefore stated in the description
  // alone and aren't enforced by the schema.
  return schema::object(
      {{"id", schema::text(8, 128)},
       {"type", schema::one_of(std::vector<std::string_view>(run_types.begin(), run_types.end()))},
       {"status", schema::one_of(statuses)},
       {"jobId", schema::nullable(schema::text())},
       {"userId", schema::nullable(schema::text())},
       {"input", schema::nullable(schema::any_object(
                     "The request that started the run; a scheduled run has schedule.runAt"))},
       {"output", schema::nullable(schema::ref("RunResult"))},
       {"screenshots", schema::nullable(schema::list(schema::text()))},
       {"error", schema::described(json::object(),
                                   "null, a text, or a runner error (code, message, source)")},
       {"progress", count},
       {"currentStep", count},
       {"totalSteps", count},
       {"startedAt", schema::nullable(schema::date_time())},
       {"completedAt", schema::nullable(schema::date_time())},
       {"createdAt", schema::date_time()},
       {"updatedAt", schema::date_time()},
       {"exitCode", count},
       {"timedOut", schema::boolean()},
       {"aborted", schema::boolean()},
       {"executionMs", count}},
      {"id", "type", "status", "createdAt", "updatedAt", "timedOut", "aborted"});
}

// One flat shape covers the three event types: the required members are common to all, and the
// rest depend on eventType. The schema doesn't tie them together, so a result event without a
// result still matches; the "progress" notes on the members are how a reader learns which belong
// where.
json run_event_schema() {
  return schema::described(
      schema::object({{"protocolVersion", schema::one_of({"1.0"})},
                      {"runId", schema::text(8, 128)},
                      {"sequence", schema::integer()},
                      {"timestamp", schema::date_time()},
                      {"eventType", schema::one_of({"progress", "result", "error"})},
                      {"action", schema::text(1, 200, "progress")},
                      {"status", schema::one_of(statuses, "progress")},
                      {"message", schema::text(0, 2000, "progress")},
                      {"step", schema::integer("progress")},
                      {"totalSteps", schema::integer("progress")},
                      {"result", schema::ref("RunResult")},
                      {"error", schema::ref("RunnerError")}},
                     {"protocolVersion", "runId", "sequence", "timestamp", "eventType"}),
      "One event of a run, as /api/ws/automation sends it; sequence increases per run.");
}

// Inlined into the audit's list rather than registered under a name of its own. Target and
// portalId are both optional, as are enabled and the four availability flags, so a missing flag
// must not be read as a definite answer.
json capability_schema() {
  // An issue needs just its code; the portal members are there for issues that concern a
  // particular portal.
  const auto issue = schema::object({{"code", schema::text()},
                                     {"portalId", schema::text()},
                                     {"portalName", schema::text()}},
                                    {"code"});
  return schema::object({{"id", schema::text()},
                         {"name", schema::text()},
                         {"category", schema::one_of({"job_apply", "scrape"})},
                         {"target", schema::text("the scrape target id")},
                         {"portalId", schema::text()},
                         {"configured", schema::boolean()},
                         {"enabled", schema::boolean()},
                         {"issues", schema::list(issue)},
                         {"manualRunAvailable", schema::boolean()},
                         {"scheduledRunAvailable", schema::boolean()},
                         {"runHistoryAvailable", schema::boolean()},
                         {"liveUpdatesAvailable", schema::boolean()}},
                        {"id", "name", "category", "configured", "issues"});
}

// The three summary counts are required even when the capability list is empty, in which case the
// list is still present as an empty array.
json capability_audit_schema() {
  const auto count = schema::integer();
  return schema::object(
      {{"summary", schema::object({{"total", count},
                                   {"configured", count},
                                   {"liveUpdatesAvailable", count}},
                                  {"total", "configured", "liveUpdatesAvailable"})},
       {"capabilities", schema::list(capability_schema())}},
      {"summary", "capabilities"});
}

// Null stands for a target with no last run. The status records list lastRun as required, so the
// key is present even then. The four counters are optional, since a run may not report them.
json last_run_schema() {
  return schema::nullable(schema::object({{"id", schema::text()},
                                          {"status", schema::one_of(statuses)},
                                          {"at", schema::date_time()},
                                          {"scraped", schema::integer()},
                                          {"upserted", schema::integer()},
                                          {"inserted", schema::integer()},
                                          {"enriched", schema::integer()}},
                                         {"id", "status", "at"}));
}

}  // namespace

namespace automation_schema {

// The job URL and resume id must be non-empty, while coverLetterId and jobId may be left out or
// sent as empty strings. The same function serves immediate and scheduled runs, so the two bodies
// can't drift apart.
json job_apply_request(bool scheduled) {
  auto body = schema::closed(schema::object({{"jobUrl", schema::text(1, 2000, "http(s) URL")},
                                             {"resumeId", schema::text(1, 200)},
                                             {"coverLetterId", schema::text(0, 200)},
                                             {"jobId", schema::text(0, 200)}},
                                            {"jobUrl", "resumeId"}));
  if (scheduled) {
    // Edits the finished schema in place, which relies on the helpers keeping "properties" and
    // "required" at the top level. Indexing a missing key would silently insert it instead of
    // failing.
    body["properties"]["runAt"] = schema::date_time("in the future");
    // Listing a property merely permits it; this entry is what makes the time mandatory for a
    // schedule.
    body["required"].push_back("runAt");
  }
  return body;
}

// Subject and message are mandatory and non-empty. Sender and recipientEmail accept an empty
// string, and the schema doesn't demand a recipient when deliverAfterGeneration is true.
json email_request(bool scheduled) {
  auto body = schema::closed(
      schema::object({{"subject", schema::text(1, 300)},
                      {"message", schema::text(1, 20000)},
                      {"tone", schema::one_of({"professional", "friendly", "concise"})},
                      {"sender", schema::text(0, 320)},
                      {"recipientEmail", schema::text(0, 320)},
                      {"deliverAfterGeneration", schema::boolean()}},
                     {"subject", "message"}));
  if (scheduled) {
    body["properties"]["runAt"] = schema::date_time("in the future");
    body["required"].push_back("runAt");
  }
  return body;
}

// The target is limited to this fixed list, so a new scrape target must be added here to be
// accepted by the schema.
json scrape_request(bool scheduled) {
  auto body = schema::closed(schema::object(
      {{"target", schema::one_of({"studios", "jobs_hitmarker", "jobs_grackle",
                                  "jobs_workwithindies", "jobs_remotegamejobs",
                                  "jobs_gamesjobsdirect", "jobs_pocketgamer"})}},
      {"target"}));
  if (scheduled) {
    body["properties"]["runAt"] = schema::date_time("in the future");
    body["required"].push_back("runAt");
  }
  return body;
}

// Delivered is required, but the recipient, delivery time and message id may be null or absent,
// which lets a reply that was generated without being sent use the same shape.
json email_result() {
  return schema::object({{"runId", schema::text()},
                         {"status", schema::one_of({"success"})},
                         {"reply", schema::text()},
                         {"subject", schema::text()},
                         {"provider", schema::text()},
                         {"model", schema::text()},
                         {"delivered", schema::boolean()},
                         {"recipientEmail", schema::nullable(schema::text())},
                         {"deliveredAt", schema::nullable(schema::date_time())},
                         {"messageId", schema::nullable(schema::text())}},
                        {"runId", "reply", "delivered"});
}

// All three members are required, so a policy is always written out whole. The daily cap runs from
// 1 to 50, which leaves 0 and 51 outside; doNotApply may be an empty list.
json apply_policy() {
  return schema::object({{"submitApplications", schema::boolean()},
                         {"dailyCap", schema::integer(1, 50)},
                         {"doNotApply", schema::list(schema::text(1, 200))}},
                        {"submitApplications", "dailyCap", "doNotApply"});
}

// With with_created the extra counter is added to the properties but not to the required list, so
// it stays optional even in that variant.
json studios_status(bool with_created) {
  auto status = schema::object({{"target", schema::one_of({"studios"})},
                                {"totalStudios", schema::integer()},
                                {"lastRun", last_run_schema()}},
                               {"target", "totalStudios", "lastRun"});
  if (with_created) status["properties"]["studiosCreated"] = schema::integer();
  return status;
}

json portal_status(bool with_created) {
  auto status = schema::object({{"id", schema::text()},
                                {"target", schema::text()},
                                {"name", schema::text()},
                                {"enabled", schema::boolean()},
                                {"fallbackUrl", schema::text()},
                                {"jobs", schema::integer("stored jobs from this portal")},
                                {"lastRun", last_run_schema()}},
                               {"id", "target", "name", "enabled", "jobs", "lastRun"});
  if (with_created) status["properties"]["studiosCreated"] = schema::integer();
  return status;
}

// The two maps have free keys, so the schema neither demands an entry for each status or type nor
// limits the keys to known ones.
json overview() {
  return schema::object({{"totalRuns", schema::integer()},
                         {"byStatus", schema::map_of(schema::integer())},
                         {"byType", schema::map_of(schema::integer())},
                         {"maxConcurrentRuns", schema::integer(1, 5)}},
                        {"totalRuns", "byStatus", "byType", "maxConcurrentRuns"});
}

}  // namespace automation_schema

// RunResult and RunnerError must keep these exact names, since the run and event schemas refer to
// them by string.
void add_automation_schemas(Router& router) {
  router.add_schema("RunnerError", runner_error_schema());
  router.add_schema("RunResult", run_result_schema());
  router.add_schema("AutomationRun", run_schema());
  router.add_schema("RunEvent", run_event_schema());
  router.add_schema("CapabilityAudit", capability_audit_schema());
}

}  // namespace korvane::server
