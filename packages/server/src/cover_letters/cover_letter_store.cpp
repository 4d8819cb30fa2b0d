#include "cover_letters/cover_letter_store.hpp"

#include <array>

#include "core/crypto.hpp"
#include "core/json_shape.hpp"
#include "storage/json_rows.hpp"
#include "storage/record_rows.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 5> data_columns{"company", "position", "template",
                                                               "resumeId", "jobId"};

constexpr std::string_view record_sql =
    "SELECT id, company, position, template, resume_id, job_id, data, created_at, updated_at "
    "FROM cover_letters";

// Free-form context records (what the job posting said, who is writing): plain members only,
// so a stored letter cannot grow without bound.
json context_record() {
  return {{"type", {"object", "null"}},
          {"maxProperties", 40},
          {"additionalProperties",
           {{"type", {"string", "number", "boolean", "null", "array"}},
            {"maxLength", 20000},
            {"maxItems", 100},
            {"items", {{"type", {"string", "number", "boolean"}}, {"maxLength", 2000}}}}}};
}

}  // namespace

const json& cover_letter_shape() {
  static const json shape = [] {
    using namespace shapes;
    json templates = json::array();
    for (const auto name : cover_letter_templates) templates.push_back(name);
    const json any;
    return json{
        {"type", "object"},
        {"additionalProperties", false},
        {"properties",
         {{"id", any},
          {"createdAt", any},
          {"updatedAt", any},
          {"company", required_text(200)},
          {"position", required_text(200)},
          {"template", {{"enum", templates}}},
          {"content",
           {{"type", {"object", "null"}},
            {"maxProperties", 20},
            {"additionalProperties", {{"type", "string"}, {"maxLength", 10000}}}}},
          {"jobInfo", context_record()},
          {"personalInfo", context_record()},
          {"companyResearch", context_record()},
          {"resumeId", text(200)},
          {"jobId", text(200)},
          {"studioId", text(200)}}}};
  }();
  return shape;
}

namespace {

json letter_record(const Statement& row) {
  json record = json::parse(row.text_view(6), nullptr, false);
  if (!record.is_object()) record = json::object();
  record["id"] = row.text(0);
  record["company"] = row.text(1);
  record["position"] = row.text(2);
  record["template"] = row.text(3);
  if (!row.is_null(4)) record["resumeId"] = row.text(4);
  if (!row.is_null(5)) record["jobId"] = row.text(5);
  record["createdAt"] = row.text(7);
  record["updatedAt"] = row.text(8);
  if (!record.contains("content")) record["content"] = json::object();
  return record;
}

// A linked resume or job must exist; blank means no link.
Outcome check_link(Connection& connection, const json& fields, const char* key,
                   std::string_view sql, const char* missing) {
  if (!fields.contains(key) || !fields[key].is_string() || fields[key] == "") return {};
  auto found = json_by_id(connection, sql, fields[key].get<std::string>());
  if (!found) return fail(found.error());
  if (!*found) return fail(Status::not_found(missing));
  return {};
}

Outcome check_links(Connection& connection, const json& fields) {
  if (auto resume = check_link(connection, fields, "resumeId",
                               "SELECT json_quote(id) FROM resumes WHERE id = ?1",
                               "Resume not found");
      !resume) {
    return resume;
  }
  return check_link(connection, fields, "jobId", "SELECT json_quote(id) FROM jobs WHERE id = ?1",
                    "Job not found");
}

// The column value of a link: null when absent or blank.
std::optional<std::string> link_of(const json& fields, const char* key) {
  if (!fields.contains(key) || !fields[key].is_string() || fields[key] == "") return std::nullopt;
  return fields[key].get<std::string>();
}

Result<json> found_letter(Connection& connection, std::string_view id) {
  auto letter = find_cover_letter(connection, id);
  if (!letter) return fail(letter.error());
  if (!*letter) return fail(Status::not_found("Cover letter not found"));
  return std::move(**letter);
}

}  // namespace

Result<json> checked_cover_letter_fields(const json& body, bool creating) {
  if (!body.is_object()) return fail(Status::invalid("The cover letter must be a JSON object"));
  json fields = trimmed_texts(body);
  for (const char* read_only : {"id", "createdAt", "updatedAt"}) fields.erase(read_only);
  if (creating) {
    for (const char* key : {"company", "position"}) {
      if (!fields.contains(key)) return fail(Status::invalid(std::string(key) + " is required"));
    }
  }
  if (auto checked = check_shape(cover_letter_shape(), fields); !checked) {
    return fail(checked.error());
  }
  return without_nested_nulls(std::move(fields));
}

Result<json> list_cover_letters(Connection& connection) {
  auto statement =
      connection.prepare(std::string(record_sql) + " ORDER BY created_at DESC, id DESC");
  if (!statement) return fail(statement.error());
  return rows_as_records(*statement, letter_record);
}

Result<std::optional<json>> find_cover_letter(Connection& connection, std::string_view id) {
  auto statement = connection.prepare(std::string(record_sql) + " WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return std::nullopt;
  return letter_record(*statement);
}

Result<json> create_cover_letter(Connection& connection, const json& fields,
                                 const std::string& now) {
  if (auto linked = check_links(connection, fields); !linked) return fail(linked.error());
  const std::string id = "cover-letter-" + random_token(9);
  if (auto inserted = run_statement(
          connection,
          "INSERT INTO cover_letters (id, company, position, template, resume_id, job_id, data, "
          "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
          id, fields["company"].get<std::string>(), fields["position"].get<std::string>(),
          fields.value("template", std::string("professional")), link_of(fields, "resumeId"),
          link_of(fields, "jobId"), merged_data(json::object(), fields, data_columns).dump(), now);
      !inserted) {
    return fail(inserted.error());
  }
  return found_letter(connection, id);
}

Result<json> update_cover_letter(Connection& connection, std::string_view id, const json& fields,
                                 const std::string& now) {
  auto data = json_by_id(connection, "SELECT data FROM cover_letters WHERE id = ?1", id);
  if (!data) return fail(data.error());
  if (!*data) return fail(Status::not_found("Cover letter not found"));
  if (auto linked = check_links(connection, fields); !linked) return fail(linked.error());
  const auto text_or_null = [&](const char* key) -> std::optional<std::string> {
    return fields.contains(key) && fields[key].is_string()
               ? std::optional(fields[key].get<std::string>())
               : std::nullopt;
  };
  if (auto updated = run_statement(
          connection,
          "UPDATE cover_letters SET company = coalesce(?2, company), "
          "position = coalesce(?3, position), template = coalesce(?4, template), "
          "resume_id = CASE WHEN ?5 THEN ?6 ELSE resume_id END, "
          "job_id = CASE WHEN ?7 THEN ?8 ELSE job_id END, data = ?9, updated_at = ?10 "
          "WHERE id = ?1",
          id, text_or_null("company"), text_or_null("position"), text_or_null("template"),
          fields.contains("resumeId"), link_of(fields, "resumeId"), fields.contains("jobId"),
          link_of(fields, "jobId"), merged_data(std::move(**data), fields, data_columns).dump(),
          now);
      !updated) {
    return fail(updated.error());
  }
  return found_letter(connection, id);
}

Outcome delete_cover_letter(Connection& connection, std::string_view id) {
  if (auto deleted = run_statement(connection, "DELETE FROM cover_letters WHERE id = ?1", id);
      !deleted) {
    return deleted;
  }
  if (connection.changes() == 0) return fail(Status::not_found("Cover letter not found"));
  return {};
}

}  // namespace korvane::server
