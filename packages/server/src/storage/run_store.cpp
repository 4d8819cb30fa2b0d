#include "storage/run_store.hpp"

#include "core/clock.hpp"
#include "core/json_text.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

Outcome run_statement(Connection& connection, std::string_view sql,
                      const std::function<void(Statement&)>& bind) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  bind(*statement);
  if (auto done = statement->run(); !done) return done;
  if (connection.changes() == 0) return fail(Status::not_found("No automation run found"));
  return {};
}

std::optional<std::int64_t> optional_integer(const json& object, const char* key) {
  if (!object.contains(key) || !object[key].is_number_integer()) return std::nullopt;
  return object[key].get<std::int64_t>();
}

json parsed(const Statement& row, int column) {
  if (row.is_null(column)) return nullptr;
  auto value = parse_json_or_discarded(row.text_view(column));
  return value.is_discarded() ? json(row.text(column)) : value;
}

json nullable_integer(const Statement& row, int column) {
  return row.is_null(column) ? json(nullptr) : json(row.integer(column));
}

json nullable_text(const Statement& row, int column) {
  return row.is_null(column) ? json(nullptr) : json(row.text(column));
}

Outcome apply_progress(Connection& connection, const RunEvent& event) {
  const json& body = event.body;
  return run_statement(connection, R"sql(
UPDATE automation_runs SET
  current_step = coalesce(?2, current_step),
  total_steps = coalesce(?3, total_steps),
  progress = CASE
    WHEN coalesce(?2, current_step) IS NOT NULL AND coalesce(?3, total_steps) > 0
    THEN min(100, max(0, CAST(round(100.0 * coalesce(?2, current_step)
                                    / coalesce(?3, total_steps)) AS INTEGER)))
    ELSE progress END,
  status = CASE
    WHEN status IN ('success', 'error', 'cancelled') THEN status
    WHEN ?4 IN ('error', 'cancelled') THEN ?4
    WHEN ?4 = 'pending' AND status = 'pending' THEN 'pending'
    ELSE 'running' END,
  updated_at = ?5
WHERE id = ?1
)sql",
                       [&](Statement& statement) {
                         statement.bind_all(body["runId"].get<std::string>(),
                                            optional_integer(body, "step"),
                                            optional_integer(body, "totalSteps"),
                                            body["status"].get<std::string>(), event.timestamp);
                       });
}

Outcome apply_result(Connection& connection, const RunEvent& event) {
  const json& result = event.body["result"];
  const json screenshots = result.value("screenshots", json::array());
  const json error = result.value("error", json());
  return run_statement(
      connection, R"sql(
UPDATE automation_runs SET
  status = CASE WHEN ?2 THEN 'success' ELSE 'error' END,
  output = ?3,
  error = ?4,
  screenshots = coalesce(?5, screenshots),
  progress = 100,
  current_step = ?6,
  total_steps = ?6,
  completed_at = ?7,
  updated_at = ?7
WHERE id = ?1
)sql",
      [&](Statement& statement) {
        statement.bind_all(
            event.body["runId"].get<std::string>(), result["success"].get<bool>(), result.dump(),
            error.is_null() ? std::optional<std::string>() : std::optional(error.dump()),
            screenshots.empty() ? std::optional<std::string>() : std::optional(screenshots.dump()),
            static_cast<std::int64_t>(result.value("steps", json::array()).size()),
            event.timestamp);
      });
}

Outcome apply_error(Connection& connection, const RunEvent& event) {
  return run_statement(
      connection,
      "UPDATE automation_runs SET status = CASE WHEN ?4 THEN 'cancelled' ELSE 'error' END, "
      "aborted = aborted OR ?4, error = ?2, completed_at = ?3, updated_at = ?3 WHERE id = ?1",
      [&](Statement& statement) {
        const auto& error = event.body["error"];
        statement.bind_all(event.body["runId"].get<std::string>(), error.dump(), event.timestamp,
                           error["code"] == "AUTOMATION_CANCELLED");
      });
}

}  // namespace

Outcome insert_run(Connection& connection, const NewRun& run) {
  auto statement = connection.prepare(
      "INSERT INTO automation_runs (id, type, status, job_id, input, run_at, created_at, "
      "updated_at) VALUES (?1, ?2, 'pending', ?3, ?4, ?5, ?6, ?6)");
  if (!statement) return fail(statement.error());
  return statement
      ->bind_all(run.id, run.type, run.job_id, run.input.dump(), run.run_at, now_iso8601())
      .run();
}

Result<ClaimedRun> claim_pending_run(Connection& connection, const std::string& run_id) {
  auto statement = connection.prepare(
      "UPDATE automation_runs SET status = 'running', started_at = ?2, updated_at = ?2 "
      "WHERE id = ?1 AND status = 'pending' RETURNING type, input, job_id");
  if (!statement) return fail(statement.error());
  statement->bind_all(run_id, now_iso8601());
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(Status::not_found("The automation run " + run_id + " is not waiting"));
  ClaimedRun claimed{statement->text(0), parsed(*statement, 1), statement->optional_text(2)};
  if (!claimed.input.is_object()) claimed.input = json::object();
  if (auto done = statement->run(); !done) return fail(done.error());
  return claimed;
}

Result<bool> run_is_pending(Connection& connection, const std::string& run_id) {
  auto status = run_status(connection, run_id);
  if (!status) return fail(status.error());
  return *status == "pending";
}

Result<std::int64_t> last_run_sequence(Connection& connection, const std::string& run_id) {
  auto statement = connection.prepare(
      "SELECT coalesce(max(sequence), -1) FROM automation_run_events WHERE run_id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind_all(run_id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  return statement->integer(0);
}

Outcome record_run_event(Connection& connection, const RunEvent& event) {
  const auto run_id = event.body["runId"].get<std::string>();
  auto last = last_run_sequence(connection, run_id);
  if (!last) return fail(last.error());
  if (event.sequence <= *last) {
    return fail(Status::conflict("event sequence " + std::to_string(event.sequence) +
                                 " does not follow " + std::to_string(*last)));
  }
  auto insert = connection.prepare(
      "INSERT INTO automation_run_events (run_id, sequence, event_type, event, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!insert) return fail(insert.error());
  if (auto stored =
          insert->bind_all(run_id, event.sequence, event.type, event.body.dump(), now_iso8601())
              .run();
      !stored) {
    return stored;
  }
  if (event.type == "progress") return apply_progress(connection, event);
  if (event.type == "result") return apply_result(connection, event);
  return apply_error(connection, event);
}

Outcome finish_run(Connection& connection, const std::string& run_id, const RunEnding& ending) {
  return run_statement(connection, R"sql(
UPDATE automation_runs SET
  exit_code = ?2, timed_out = ?3, aborted = ?4, execution_ms = ?5,
  status = coalesce(?6, status),
  completed_at = coalesce(completed_at, ?7),
  updated_at = ?7
WHERE id = ?1
)sql",
                       [&](Statement& statement) {
                         statement.bind_all(run_id, ending.exit_code, ending.timed_out,
                                            ending.aborted, ending.execution_ms,
                                            ending.final_status, now_iso8601());
                       });
}

Result<std::string> run_status(Connection& connection, const std::string& run_id) {
  auto statement = connection.prepare("SELECT status FROM automation_runs WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind_all(run_id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(Status::not_found("No automation run " + run_id));
  return statement->text(0);
}

namespace {

constexpr std::string_view run_columns = R"sql(
SELECT id, type, status, job_id, user_id, input, output, screenshots, error, progress,
       current_step, total_steps, started_at, completed_at, created_at, updated_at, exit_code,
       timed_out, aborted, execution_ms
FROM automation_runs )sql";

json run_record(const Statement& r) {
  return json{{"id", r.text(0)},
              {"type", r.text(1)},
              {"status", r.text(2)},
              {"jobId", nullable_text(r, 3)},
              {"userId", nullable_text(r, 4)},
              {"input", parsed(r, 5)},
              {"output", parsed(r, 6)},
              {"screenshots", parsed(r, 7)},
              {"error", parsed(r, 8)},
              {"progress", nullable_integer(r, 9)},
              {"currentStep", nullable_integer(r, 10)},
              {"totalSteps", nullable_integer(r, 11)},
              {"startedAt", nullable_text(r, 12)},
              {"completedAt", nullable_text(r, 13)},
              {"createdAt", r.text(14)},
              {"updatedAt", r.text(15)},
              {"exitCode", nullable_integer(r, 16)},
              {"timedOut", r.integer(17) != 0},
              {"aborted", r.integer(18) != 0},
              {"executionMs", nullable_integer(r, 19)}};
}

}  // namespace

Result<json> load_run(Connection& connection, const std::string& run_id) {
  auto statement = connection.prepare(std::string(run_columns) + "WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind_all(run_id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(Status::not_found("No automation run " + run_id));
  return run_record(*statement);
}

Result<json> run_events(Connection& connection, const std::string& run_id) {
  auto statement = connection.prepare(
      "SELECT event FROM automation_run_events WHERE run_id = ?1 ORDER BY sequence");
  if (!statement) return fail(statement.error());
  statement->bind_all(run_id);
  json events = json::array();
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    events.push_back(json::parse(statement->text_view(0), nullptr, false));
  }
  return events;
}

Result<json> list_runs(Connection& connection, const RunFilter& filter) {
  auto statement = connection.prepare(std::string(run_columns) +
                                      "WHERE (?1 IS NULL OR type = ?1) AND (?2 IS NULL OR "
                                      "status = ?2) ORDER BY created_at DESC, id LIMIT ?3");
  if (!statement) return fail(statement.error());
  statement->bind_all(filter.type, filter.status, static_cast<std::int64_t>(filter.limit));
  json runs = json::array();
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    runs.push_back(run_record(*statement));
  }
  return runs;
}

Result<std::vector<std::string>> due_runs(Connection& connection, const std::string& now) {
  auto statement = connection.prepare(
      "SELECT id FROM automation_runs WHERE status = 'pending' AND (run_at IS NULL OR run_at "
      "<= ?1) ORDER BY coalesce(run_at, created_at), created_at, id");
  if (!statement) return fail(statement.error());
  statement->bind_all(now);
  std::vector<std::string> ids;
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    ids.push_back(statement->text(0));
  }
  return ids;
}

Result<std::optional<std::string>> next_scheduled_time(Connection& connection) {
  auto statement = connection.prepare(
      "SELECT min(run_at) FROM automation_runs WHERE status = 'pending' AND run_at IS NOT NULL");
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  return statement->optional_text(0);
}

Result<std::vector<InterruptedRun>> interrupted_runs(Connection& connection) {
  auto statement = connection.prepare(
      "SELECT id, status = 'running' FROM automation_runs WHERE status = 'running' OR "
      "(status = 'pending' AND run_at IS NULL) ORDER BY created_at");
  if (!statement) return fail(statement.error());
  std::vector<InterruptedRun> runs;
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    runs.push_back({statement->text(0), statement->integer(1) != 0});
  }
  return runs;
}

}  // namespace korvane::server
