#include "automation/run_protocol.hpp"

#include <algorithm>

#include "core/clock.hpp"
#include "core/json_fields.hpp"
#include "core/json_text.hpp"
#include "core/text.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

Outcome check_run_id(const json& object, const std::string& path) {
  auto id = JsonFields(object, path).text("runId", 128);
  if (!id) return fail(id.error());
  const auto length = id->has_value() ? trim(**id).size() : 0;
  if (length < 8 || length > 128) {
    return fail(
        Status::invalid(JsonFields(object, path).path("runId") + " must be 8 to 128 characters"));
  }
  return {};
}

// A required text of `min` to `max` characters.
Outcome required_text(const JsonFields& fields, std::string_view key, std::size_t min,
                      std::size_t max) {
  auto text = fields.text(key, max);
  if (!text) return fail(text.error());
  if (!*text || utf8_length(**text) < min) {
    return fail(Status::invalid(fields.path(key) + " is required"));
  }
  return {};
}

Outcome check_result(const json& result) {
  if (!result.is_object()) return fail(Status::invalid("result must be an object"));
  JsonFields fields(result, "result");
  auto success = fields.boolean("success");
  if (!success) return fail(success.error());
  if (!*success) return fail(Status::invalid("result.success is required"));
  if (auto error = fields.text("error", 2000); !error) return fail(error.error());
  if (auto shots = fields.text_list("screenshots", 1000, 2000); !shots) return fail(shots.error());
  static constexpr std::array<std::string_view, 4> artifact_kinds{"screenshot", "trace", "document",
                                                                  "log"};
  static constexpr std::array<std::string_view, 3> step_states{"ok", "error", "skipped"};
  auto artifacts = fields.list("artifacts", 1000);
  if (!artifacts) return fail(artifacts.error());
  for (std::size_t i = 0; *artifacts && i < (*artifacts)->size(); ++i) {
    const auto& item = (**artifacts)[i];
    if (!item.is_object()) return fail(Status::invalid("result.artifacts items must be objects"));
    JsonFields artifact(item, "result.artifacts." + std::to_string(i));
    if (auto ok = required_text(artifact, "id", 1, 120); !ok) return ok;
    if (auto ok = required_text(artifact, "path", 1, 2000); !ok) return ok;
    auto kind = artifact.one_of("kind", artifact_kinds);
    if (!kind) return fail(kind.error());
    if (!*kind) return fail(Status::invalid(artifact.path("kind") + " is required"));
    if (auto label = artifact.text("label", 200); !label) return fail(label.error());
    if (auto mime = artifact.text("mimeType", 120); !mime) return fail(mime.error());
  }
  auto steps = fields.list("steps", 1000);
  if (!steps) return fail(steps.error());
  for (std::size_t i = 0; *steps && i < (*steps)->size(); ++i) {
    const auto& item = (**steps)[i];
    if (!item.is_object()) return fail(Status::invalid("result.steps items must be objects"));
    JsonFields step(item, "result.steps." + std::to_string(i));
    if (auto ok = required_text(step, "action", 1, 200); !ok) return ok;
    auto status = step.one_of("status", step_states);
    if (!status) return fail(status.error());
    if (!*status) return fail(Status::invalid(step.path("status") + " is required"));
    if (auto message = step.text("message", 2000); !message) return fail(message.error());
  }
  return {};
}

Outcome check_runner_error(const json& error) {
  if (!error.is_object()) return fail(Status::invalid("error must be an object"));
  JsonFields fields(error, "error");
  auto code = fields.one_of("code", runner_error_codes);
  if (!code) return fail(code.error());
  if (!*code) return fail(Status::invalid("error.code is required"));
  if (auto ok = required_text(fields, "message", 1, 2000); !ok) return ok;
  if (auto ok = required_text(fields, "source", 1, 200); !ok) return ok;
  if (auto details = fields.object("details"); !details) return fail(details.error());
  return {};
}

Outcome check_progress(const JsonFields& fields) {
  if (auto ok = required_text(fields, "action", 1, 200); !ok) return ok;
  auto status = fields.one_of("status", run_statuses);
  if (!status) return fail(status.error());
  if (!*status) return fail(Status::invalid("status is required"));
  if (auto message = fields.text("message", 2000); !message) return fail(message.error());
  if (auto step = fields.integer("step", 0, 1'000'000); !step) return fail(step.error());
  if (auto total = fields.integer("totalSteps", 1, 1'000'000); !total) return fail(total.error());
  return {};
}

}  // namespace

std::string RunRequest::to_line() const {
  return json{{"protocolVersion", run_protocol_version},
              {"runId", run_id},
              {"type", type},
              {"input", input},
              {"context", context}}
      .dump();
}

Result<RunRequest> parse_run_request(std::string_view line) {
  const auto object = parse_json_or_discarded(line);
  if (!object.is_object()) return fail(Status::invalid("the run request is not a JSON object"));
  if (object.value("protocolVersion", json()) != run_protocol_version) {
    return fail(Status::invalid("protocolVersion must be \"1.0\""));
  }
  if (auto id = check_run_id(object, ""); !id) return fail(id.error());
  JsonFields fields(object);
  auto type = fields.text("type", 64);
  if (!type) return fail(type.error());
  if (!*type || type->value().empty()) return fail(Status::invalid("type is required"));
  auto input = fields.object("input");
  if (!input) return fail(input.error());
  auto context = fields.object("context");
  if (!context) return fail(context.error());
  RunRequest request{trim(object["runId"].get<std::string>()), **type,
                     *input ? **input : json::object(), *context ? **context : json::object()};
  return request;
}

Result<RunEvent> parse_run_event(std::string_view line, std::string_view run_id) {
  const auto object = parse_json_or_discarded(line);
  if (!object.is_object()) return fail(Status::invalid("the event is not a JSON object"));
  if (object.value("protocolVersion", json()) != run_protocol_version) {
    return fail(Status::invalid("protocolVersion must be \"1.0\""));
  }
  if (auto id = check_run_id(object, ""); !id) return fail(id.error());
  if (trim(object["runId"].get<std::string>()) != run_id) {
    return fail(Status::invalid("the event belongs to another run"));
  }
  JsonFields fields(object);
  auto sequence = fields.integer("sequence", 0, INT64_MAX / 2);
  if (!sequence) return fail(sequence.error());
  if (!*sequence) return fail(Status::invalid("sequence is required"));
  auto timestamp = fields.text("timestamp", 64);
  if (!timestamp) return fail(timestamp.error());
  if (!*timestamp || trim(**timestamp).size() < 10) {
    return fail(Status::invalid("timestamp is required"));
  }
  static constexpr std::array<std::string_view, 3> event_types{"progress", "result", "error"};
  auto type = fields.one_of("eventType", event_types);
  if (!type) return fail(type.error());
  if (!*type) return fail(Status::invalid("eventType is required"));
  Outcome body_ok = **type == "progress" ? check_progress(fields)
                    : **type == "result" ? check_result(object.value("result", json()))
                                         : check_runner_error(object.value("error", json()));
  if (!body_ok) return fail(body_ok.error());
  return RunEvent{**type, **sequence, **timestamp, object};
}

Result<ServiceRequest> parse_service_request(std::string_view line) {
  const auto object = json::parse(line, nullptr, false);
  if (!object.is_object()) return fail(Status::invalid("the service request is not a JSON object"));
  JsonFields fields(object);
  auto id = fields.integer("id", 0, INT64_MAX / 2);
  if (!id) return fail(id.error());
  if (!*id) return fail(Status::invalid("id is required"));
  auto service = fields.required_text("service", 64);
  if (!service) return fail(service.error());
  auto payload = fields.object("payload");
  if (!payload) return fail(payload.error());
  return ServiceRequest{**id, *service, *payload ? **payload : json::object()};
}

std::string service_answer_line(std::int64_t id, const Result<json>& answer) {
  json line{{"id", id}, {"ok", answer.has_value()}};
  if (answer) {
    line["data"] = *answer;
  } else {
    line["error"] = answer.error().message();
  }
  return line.dump() + "\n";
}

json progress_event(std::string_view run_id, std::int64_t sequence,
                    const ProgressUpdate& update) {
  json event{{"protocolVersion", run_protocol_version},
             {"runId", run_id},
             {"sequence", sequence},
             {"timestamp", now_iso8601()},
             {"eventType", "progress"},
             {"action", truncate_utf8(update.action, 200)},
             {"status", update.status}};
  if (!update.message.empty()) event["message"] = truncate_utf8(update.message, 2000);
  if (update.step) event["step"] = *update.step;
  if (update.total_steps) event["totalSteps"] = *update.total_steps;
  return event;
}

json error_event(std::string_view run_id, std::int64_t sequence, std::string_view code,
                 std::string_view message, std::string_view source) {
  return {{"protocolVersion", run_protocol_version},
          {"runId", run_id},
          {"sequence", sequence},
          {"timestamp", now_iso8601()},
          {"eventType", "error"},
          {"error",
           {{"code", code},
            {"message", truncate_utf8(message, 2000)},
            {"source", truncate_utf8(source, 200)}}}};
}

json result_event(std::string_view run_id, std::int64_t sequence, const json& result) {
  return {{"protocolVersion", run_protocol_version},
          {"runId", run_id},
          {"sequence", sequence},
          {"timestamp", now_iso8601()},
          {"eventType", "result"},
          {"result", result}};
}

}  // namespace korvane::server
