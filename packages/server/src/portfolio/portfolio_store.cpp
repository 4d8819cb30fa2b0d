/*
 * Keeps the portfolio and its projects in SQL tables and turns the rows into the JSON that callers
 * receive. Request bodies go through the two checked_ functions first, and their result is the
 * input that the add and update functions expect. A project is stored partly in columns and partly
 * in a JSON data column, and project_record joins the two again. Adding, updating and reordering
 * answer with what they read back from the database after writing. The caller supplies the time as
 * text, so the rows changed by one call carry the same stamp.
 */
#include "portfolio/portfolio_store.hpp"

#include <array>
#include <set>

#include "core/crypto.hpp"
#include "core/json_shape.hpp"
#include "storage/json_rows.hpp"
#include "storage/record_rows.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// The portfolio row is read and written under this id, and new projects store it as their
// portfolio_id.
constexpr std::string_view portfolio_id = "default";
// Project keys that have a column of their own. The list goes to merged_data when the data column
// is rebuilt, so a further column needs its key here as well as a place in project_sql and
// project_record.
constexpr std::array<std::string_view, 4> project_columns{"title", "description",
                                                                  "featured", "sortOrder"};

}  // namespace

// The shape is built on the first call and kept until the program ends, so the returned reference
// stays valid. C++ makes the initialization of a local static thread-safe.
const json& portfolio_metadata_shape() {
  static const json shape = [] {
    using namespace shapes;
    return json{
        {"type", "object"},
        {"additionalProperties", false},
        {"required", {"metadata"}},
        {"properties",
         {{"metadata",
           closed_object({{"author", text(200)},
                          {"title", text(200)},
                          {"description", text(2000)},
                          {"bio", text(5000)},
                          {"email",
                           {{"type", {"string", "null"}}, {"maxLength", 254}, {"format", "email"}}},
                          {"website", web_address()},
                          {"social",
                           {{"type", {"object", "null"}},
                            {"maxProperties", 20},
                            {"additionalProperties",
                             {{"type", "string"}, {"maxLength", 500}, {"format", "uri"}}}}}})}}}};
  }();
  return shape;
}

// There is no required list because the same shape serves adding and updating;
// checked_project_fields tests for title and description itself when a project is being created.
const json& portfolio_project_shape() {
  static const json shape = [] {
    using namespace shapes;
    // The five keys using this value are named because additionalProperties is false.
    // checked_project_fields has already erased them by the time it applies the shape.
    const json any;
    return json{{"type", "object"},
                {"additionalProperties", false},
                {"properties",
                 {{"id", any},
                  {"portfolioId", any},
                  {"createdAt", any},
                  {"updatedAt", any},
                  {"sortOrder", any},
                  {"title", required_text(200)},
                  {"description", required_text(5000)},
                  {"technologies", text_list(50, 100)},
                  {"tags", text_list(50, 100)},
                  {"platforms", text_list(20, 100)},
                  {"engines", text_list(20, 100)},
                  {"image", web_address()},
                  {"liveUrl", web_address()},
                  {"githubUrl", web_address()},
                  {"role", text(200)},
                  {"featured", {{"type", "boolean"}}}}}};
  }();
  return shape;
}

namespace {

// Reads the columns by position, so the indices 0 to 8 must follow the column order in
// project_sql.
json project_record(const Statement& row) {
  // With exceptions turned off, broken JSON parses to a discarded value, which is not an object. A
  // damaged data column therefore still gives a record, built from the other columns.
  json record = json::parse(row.text_view(6), nullptr, false);
  if (!record.is_object()) record = json::object();
  // The columns are assigned after the data is parsed, so they win over keys of the same name
  // inside it.
  record["id"] = row.text(0);
  record["portfolioId"] = row.text(1);
  record["title"] = row.text(2);
  record["description"] = row.text(3);
  record["featured"] = row.integer(4) != 0;
  record["sortOrder"] = row.integer(5);
  record["createdAt"] = row.text(7);
  record["updatedAt"] = row.text(8);
  // Lists missing from the data are answered as empty arrays, so a reader finds these four keys in
  // each record.
  for (const char* list : {"technologies", "tags", "platforms", "engines"}) {
    if (!record.contains(list)) record[list] = json::array();
  }
  return record;
}

// Shared by the list and the single lookup, which append their own ORDER BY or WHERE, so both give
// project_record the same columns.
constexpr std::string_view project_sql =
    "SELECT id, portfolio_id, title, description, featured, sort_order, data, created_at, "
    "updated_at FROM portfolio_projects";

// Creation time and id break ties, so projects with equal sort_order come back in the same order
// on each read.
Result<json> project_list(Connection& connection) {
  auto statement = connection.prepare(std::string(project_sql) +
                                      " ORDER BY sort_order, created_at, id");
  if (!statement) return fail(statement.error());
  return rows_as_records(*statement, project_record);
}

// A failed step and a step without a row are told apart: the first passes on the database error,
// the second becomes not_found.
Result<json> found_project(Connection& connection, std::string_view id) {
  auto statement = connection.prepare(std::string(project_sql) + " WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(Status::not_found("Project not found"));
  return project_record(*statement);
}

// OR IGNORE leaves an existing row as it is, including its data and created_at, so this can run
// before any write that needs the row.
Outcome ensure_portfolio(Connection& connection, const std::string& now) {
  return run_statement(connection,
                       "INSERT OR IGNORE INTO portfolios (id, data, created_at, updated_at) "
                       "VALUES (?1, '{}', ?2, ?2)",
                       portfolio_id, now);
}

// Changes nothing when the portfolio row does not exist yet, which is why adding a project calls
// ensure_portfolio first.
Outcome touch_portfolio(Connection& connection, const std::string& now) {
  return run_statement(connection, "UPDATE portfolios SET updated_at = ?2 WHERE id = ?1",
                       portfolio_id, now);
}

// Blank texts in project fields mean "remove".
json blanks_as_null(json fields) {
  // Looks at top-level values only, so a blank text inside a nested object such as social is not
  // changed. It compares with the empty string, so the texts must have been trimmed before.
  for (auto& [key, value] : fields.items()) {
    if (value.is_string() && value.get<std::string>().empty()) value = nullptr;
  }
  return fields;
}

}  // namespace

// The scheme is added before the shape is checked, so the check sees the website in the form that
// will be stored. The contains and is_object tests come first because indexing a missing key would
// insert a null into the body.
Result<json> checked_portfolio_metadata(const json& body) {
  json fields = trimmed_texts(body);
  if (fields.is_object() && fields.contains("metadata") && fields["metadata"].is_object() &&
      fields["metadata"].contains("website") && fields["metadata"]["website"].is_string()) {
    fields["metadata"]["website"] = with_web_scheme(fields["metadata"]["website"].get<std::string>());
  }
  if (auto checked = check_shape(portfolio_metadata_shape(), fields); !checked) return fail(checked.error());
  // Metadata that is not an object becomes an empty patch, which names no members to change.
  return blanks_as_null(fields["metadata"].is_object() ? fields["metadata"] : json::object());
}

// The object test must come first, since erasing a key from any other JSON type throws.
Result<json> checked_project_fields(const json& body, bool creating) {
  if (!body.is_object()) return fail(Status::invalid("The project must be a JSON object"));
  json fields = trimmed_texts(body);
  // Dropping these keys instead of refusing them lets a client send back a whole project record it
  // has read. The order changes through reorder_portfolio_projects instead.
  for (const char* read_only : {"id", "portfolioId", "createdAt", "updatedAt", "sortOrder"}) {
    fields.erase(read_only);
  }
  for (const char* key : {"image", "liveUrl", "githubUrl"}) {
    if (fields.contains(key) && fields[key].is_string()) {
      fields[key] = with_web_scheme(fields[key].get<std::string>());
    }
  }
  // On an update a missing title or description means that the stored one stays.
  if (creating) {
    for (const char* key : {"title", "description"}) {
      if (!fields.contains(key)) return fail(Status::invalid(std::string(key) + " is required"));
    }
  }
  if (auto checked = check_shape(portfolio_project_shape(), fields); !checked) return fail(checked.error());
  return blanks_as_null(std::move(fields));
}

// Projects are listed even when the portfolio row is missing; only the timestamps and stored
// metadata depend on that row.
Result<json> load_portfolio(Connection& connection) {
  auto statement = connection.prepare(
      "SELECT data, created_at, updated_at FROM portfolios WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind(1, portfolio_id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  json portfolio{{"id", portfolio_id}, {"metadata", json::object()}};
  if (*row) {
    const auto data = json::parse(statement->text_view(0), nullptr, false);
    if (data.is_object() && data.contains("metadata")) portfolio["metadata"] = data["metadata"];
    portfolio["createdAt"] = statement->text(1);
    portfolio["updatedAt"] = statement->text(2);
  }
  auto projects = project_list(connection);
  if (!projects) return fail(projects.error());
  portfolio["projects"] = std::move(*projects);
  return portfolio;
}

// Creates the row when needed, so the UPDATE below has something to change even on the first save.
Result<json> update_portfolio_metadata(Connection& connection, const json& metadata,
                                       const std::string& now) {
  if (auto made = ensure_portfolio(connection, now); !made) return fail(made.error());
  auto data = json_by_id(connection, "SELECT data FROM portfolios WHERE id = ?1", portfolio_id);
  if (!data) return fail(data.error());
  json stored = data->value_or(json::object());
  // Merges into the stored metadata rather than replacing it, and other keys of the data column
  // are written back unchanged.
  stored["metadata"] = merged_data(stored.value("metadata", json::object()), metadata, {});
  if (auto saved = run_statement(connection,
                                 "UPDATE portfolios SET data = ?2, updated_at = ?3 WHERE id = ?1",
                                 portfolio_id, stored.dump(), now);
      !saved) {
    return fail(saved.error());
  }
  return load_portfolio(connection);
}

// Expects fields from checked_project_fields with creating set: title and description are read
// without a test and must be texts.
Result<json> add_portfolio_project(Connection& connection, const json& fields,
                                   const std::string& now) {
  if (auto made = ensure_portfolio(connection, now); !made) return fail(made.error());
  const std::string id = "project-" + random_token(9);
  // The subquery puts the project after the highest position in use. Without projects, max is null
  // and the result is -1 + 1 = 0; with positions 0 and 2 it is 3, so a gap left by a deletion does
  // no harm.
  if (auto inserted = run_statement(
          connection,
          "INSERT INTO portfolio_projects (id, portfolio_id, title, description, featured, "
          "sort_order, data, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
          "(SELECT coalesce(max(sort_order), -1) + 1 FROM portfolio_projects "
          "WHERE portfolio_id = ?2), ?6, ?7, ?7)",
          id, portfolio_id, fields["title"].get<std::string>(),
          fields["description"].get<std::string>(), fields.value("featured", false),
          merged_data(json::object(), fields, project_columns).dump(), now);
      !inserted) {
    return fail(inserted.error());
  }
  if (auto touched = touch_portfolio(connection, now); !touched) return fail(touched.error());
  return found_project(connection, id);
}

// Reads the data column first, both to learn whether the project exists and to have a base for the
// merge.
Result<json> update_portfolio_project(Connection& connection, std::string_view id,
                                      const json& fields, const std::string& now) {
  auto data = json_by_id(connection, "SELECT data FROM portfolio_projects WHERE id = ?1", id);
  if (!data) return fail(data.error());
  if (!*data) return fail(Status::not_found("Project not found"));
  // A null parameter makes coalesce keep the current column value, so a missing or null title,
  // description or featured leaves its column alone.
  const auto text_or_null = [&](const char* key) -> std::optional<std::string> {
    return fields.contains(key) && fields[key].is_string()
               ? std::optional(fields[key].get<std::string>())
               : std::nullopt;
  };
  const std::optional<bool> featured =
      fields.contains("featured") && fields["featured"].is_boolean()
          ? std::optional(fields["featured"].get<bool>())
          : std::nullopt;
  if (auto updated = run_statement(
          connection,
          "UPDATE portfolio_projects SET title = coalesce(?2, title), description = "
          "coalesce(?3, description), featured = coalesce(?4, featured), data = ?5, "
          "updated_at = ?6 WHERE id = ?1",
          id, text_or_null("title"), text_or_null("description"), featured,
          merged_data(std::move(**data), fields, project_columns).dump(), now);
      !updated) {
    return fail(updated.error());
  }
  if (auto touched = touch_portfolio(connection, now); !touched) return fail(touched.error());
  return found_project(connection, id);
}

Outcome delete_portfolio_project(Connection& connection, std::string_view id) {
  if (auto deleted =
          run_statement(connection, "DELETE FROM portfolio_projects WHERE id = ?1", id);
      !deleted) {
    return deleted;
  }
  // changes() reports on the latest write, so it has to be read before another statement runs on
  // this connection.
  if (connection.changes() == 0) return fail(Status::not_found("Project not found"));
  return {};
}

// The whole list is checked before the first UPDATE, so a refused list changes no positions.
Result<json> reorder_portfolio_projects(Connection& connection,
                                        const std::vector<std::string>& ordered_ids,
                                        const std::string& now) {
  auto projects = project_list(connection);
  if (!projects) return fail(projects.error());
  std::set<std::string> existing;
  for (const auto& project : *projects) existing.insert(project["id"].get<std::string>());
  std::set<std::string> listed;
  for (const auto& id : ordered_ids) {
    if (!existing.contains(id)) return fail(Status::not_found("Project not found: " + id));
    if (!listed.insert(id).second) {
      return fail(Status::invalid("orderedIds lists " + id + " twice"));
    }
  }
  // The listed ids are known and distinct by now, so equal sizes mean equal sets. With projects a,
  // b and c, the list a, c passes the loop but fails here with 2 against 3.
  if (listed.size() != existing.size()) {
    return fail(Status::invalid("orderedIds must list every project of the portfolio"));
  }
  // Positions are renumbered from 0 without gaps, so the list c, a, b stores c as 0, a as 1 and b
  // as 2.
  for (std::size_t position = 0; position < ordered_ids.size(); ++position) {
    if (auto moved = run_statement(connection,
                                   "UPDATE portfolio_projects SET sort_order = ?2 WHERE id = ?1",
                                   ordered_ids[position], static_cast<std::int64_t>(position));
        !moved) {
      return fail(moved.error());
    }
  }
  if (auto touched = touch_portfolio(connection, now); !touched) return fail(touched.error());
  return load_portfolio(connection);
}

}  // namespace korvane::server
