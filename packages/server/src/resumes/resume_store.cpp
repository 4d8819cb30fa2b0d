/*
 * Keeps each resume as one row: name, template and the default flag have their own columns, and
 * the remaining members sit together in a JSON data column. Reads join the two into one complete
 * record, and create and update finish by reading the row back, so callers get what was stored.
 * The default flag is shared by all rows, so it is settled in a separate statement after an
 * insert, update or delete. The functions run on the caller's connection and leave transactions to
 * the caller.
 */
#include "resumes/resume_store.hpp"

#include <array>

#include "core/crypto.hpp"
#include "storage/database.hpp"
#include "storage/json_rows.hpp"
#include "storage/record_rows.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Members kept in their own columns.
constexpr std::array<std::string_view, 3> data_columns{"name", "template", "isDefault"};

// resume_record reads these by position, from id at 0 to updated_at at 6, so a change of order
// must be made in both places.
constexpr std::string_view record_columns =
    "id, name, template, is_default, data, created_at, updated_at";

json resume_record(const Statement& row) {
  // Parsing without exceptions gives a discarded value for broken text, which the next line
  // replaces with an empty object. One damaged row therefore still lists with its column values.
  json record = json::parse(row.text_view(4), nullptr, false);
  if (!record.is_object()) record = json::object();
  // The columns are written over the parsed data, so they win if the JSON holds a member of the
  // same name.
  record["id"] = row.text(0);
  record["name"] = row.text(1);
  record["template"] = row.text(2);
  record["isDefault"] = row.integer(3) != 0;
  record["createdAt"] = row.text(5);
  record["updatedAt"] = row.text(6);
  if (!record.contains("theme")) record["theme"] = "light";
  if (!record.contains("personalInfo")) record["personalInfo"] = json::object();
  for (const char* list : {"experience", "education", "projects"}) {
    if (!record.contains(list)) record[list] = json::array();
  }
  // Missing groups are filled one by one: stored skills with only technical come back with empty
  // soft and gaming lists too.
  json skills = record.value("skills", json::object());
  for (const char* group : {"technical", "soft", "gaming"}) {
    if (!skills.contains(group)) skills[group] = json::array();
  }
  record["skills"] = std::move(skills);
  return record;
}

// count(*) gives a row even for an empty table, so only a failed step needs handling.
Result<std::int64_t> resume_count(Connection& connection) {
  auto statement = connection.prepare("SELECT count(*) FROM resumes");
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  return statement->integer(0);
}

// One statement sets the flag on the given row and clears it on the others: with rows a, b and c,
// id b gives 0, 1, 0. An unknown id would clear them all, so callers must know that the row
// exists.
Outcome make_default(Connection& connection, std::string_view id) {
  return run_statement(connection, "UPDATE resumes SET is_default = (id = ?1)", id);
}

// Keeps one default while resumes exist: the most recently updated one takes over.
Outcome ensure_default(Connection& connection) {
  // Changes nothing while a default exists. In an empty table the inner SELECT gives NULL, which
  // matches no row. Equal update times are settled by the lower id.
  return run_statement(connection, R"sql(
UPDATE resumes SET is_default = 1
WHERE NOT EXISTS (SELECT 1 FROM resumes WHERE is_default)
  AND id = (SELECT id FROM resumes ORDER BY updated_at DESC, id LIMIT 1)
)sql");
}

// The raw JSON column, without the defaults resume_record fills in, so an update does not write
// those back.
Result<std::optional<json>> stored_data(Connection& connection, std::string_view id) {
  return json_by_id(connection, "SELECT data FROM resumes WHERE id = ?1", id);
}

Result<json> found_resume(Connection& connection, std::string_view id) {
  auto record = find_resume(connection, id);
  if (!record) return fail(record.error());
  if (!*record) return fail(Status::not_found("Resume not found"));
  return std::move(**record);
}

}  // namespace

Result<json> list_resumes(Connection& connection) {
  auto statement = connection.prepare(std::string("SELECT ") + std::string(record_columns) +
                                      " FROM resumes ORDER BY is_default DESC, updated_at DESC, "
                                      "id");
  if (!statement) return fail(statement.error());
  return rows_as_records(*statement, resume_record);
}

Result<std::optional<json>> find_resume(Connection& connection, std::string_view id) {
  auto statement = connection.prepare(std::string("SELECT ") + std::string(record_columns) +
                                      " FROM resumes WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  // An unknown id is an ordinary answer here; found_resume turns it into not_found.
  if (!*row) return std::nullopt;
  return resume_record(*statement);
}

Result<json> create_resume(Connection& connection, const json& fields, const std::string& now) {
  const std::string id = "resume-" + random_token(9);
  // Counted before the insert, so zero means this is the first resume and it becomes the default
  // even if not asked to.
  auto existing = resume_count(connection);
  if (!existing) return fail(existing.error());
  const auto data = merged_data(json::object(), fields, data_columns);
  // Inserted with the flag at 0, so there are never two defaults before make_default moves it. ?5
  // is used twice, making both timestamps equal.
  if (auto inserted = run_statement(connection,
                          "INSERT INTO resumes (id, name, template, is_default, data, created_at, "
                          "updated_at) VALUES (?1, ?2, ?3, 0, ?4, ?5, ?5)",
                          id, fields.value("name", std::string()),
                          fields.value("template", std::string("modern")), data.dump(), now);
      !inserted) {
    return fail(inserted.error());
  }
  if (*existing == 0 || fields.value("isDefault", false)) {
    if (auto made = make_default(connection, id); !made) return fail(made.error());
  }
  return found_resume(connection, id);
}

Result<json> update_resume(Connection& connection, std::string_view id, const json& fields,
                           const std::string& now) {
  // Read first because the new members are merged into the stored ones, and because make_default
  // below needs an existing id.
  auto data = stored_data(connection, id);
  if (!data) return fail(data.error());
  if (!*data) return fail(Status::not_found("Resume not found"));
  // A member that was not sent is passed as an empty optional, and coalesce then keeps the
  // column's value. A null template does the same, so template is never removed.
  if (auto updated = run_statement(connection,
                         "UPDATE resumes SET name = coalesce(?2, name), template = coalesce(?3, "
                         "template), data = ?4, updated_at = ?5 WHERE id = ?1",
                         id,
                         fields.contains("name") ? std::optional(fields["name"].get<std::string>())
                                                 : std::nullopt,
                         fields.contains("template") && fields["template"].is_string()
                             ? std::optional(fields["template"].get<std::string>())
                             : std::nullopt,
                         merged_data(std::move(**data), fields, data_columns).dump(), now);
      !updated) {
    return fail(updated.error());
  }
  if (fields.value("isDefault", false)) {
    if (auto made = make_default(connection, id); !made) return fail(made.error());
  }
  return found_resume(connection, id);
}

Outcome set_resume_finding(Connection& connection, std::string_view id, std::string_view key,
                           const json& value) {
  // json() makes SQLite store the value as JSON and not as a quoted string. The key becomes part
  // of the path, aiScore giving $.aiScore, so it must be a plain member name.
  if (auto set = run_statement(connection,
                     "UPDATE resumes SET data = json_set(data, '$.' || ?2, json(?3)) WHERE id = ?1",
                     id, key, value.dump());
      !set) {
    return set;
  }
  if (connection.changes() == 0) return fail(Status::not_found("Resume not found"));
  return {};
}

Outcome delete_resume(Connection& connection, std::string_view id) {
  if (auto deleted = run_statement(connection, "DELETE FROM resumes WHERE id = ?1", id); !deleted) {
    return deleted;
  }
  // Checked before ensure_default, whose own UPDATE would replace the count of changed rows.
  if (connection.changes() == 0) return fail(Status::not_found("Resume not found"));
  return ensure_default(connection);
}

}  // namespace korvane::server
