/*
 * Keeps skill mappings in the skill_mappings table and turns rows into the JSON records clients
 * see. A body goes through checked_mapping_fields first, and its result is what
 * create_skill_mapping and update_skill_mapping expect; both write and then read the row back
 * through found_mapping, so the caller gets what was stored. A record lives in two places: seven
 * fields have columns of their own, the rest sits in the JSON of the data column, and
 * mapping_record joins the two. Database errors are passed on, and an unknown id becomes
 * not_found.
 */
#include "skills/skill_mapping_store.hpp"

#include <array>

#include "core/crypto.hpp"
#include "core/json_shape.hpp"
#include "storage/json_rows.hpp"
#include "storage/record_rows.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// The record keys that have columns of their own, handed to merged_data on every write. A new
// column needs its key here and a place in record_sql, mapping_record, the INSERT and the UPDATE.
constexpr std::array<std::string_view, 7> data_columns{
    "gameExpression", "transferableSkill", "category", "confidence",
    "demandLevel",    "verified",          "aiGenerated"};

// mapping_record reads these columns by position, from id at 0 through data at 8 to updated_at at
// 10, so the order here and the indexes there must change together. It ends before any WHERE so
// that callers can append their own clause.
constexpr std::string_view record_sql =
    "SELECT id, game_expression, transferable_skill, category, confidence, demand_level, "
    "verified, ai_generated, data, created_at, updated_at FROM skill_mappings";

json names(std::span<const std::string_view> values) {
  json out = json::array();
  for (const auto value : values) out.push_back(value);
  return out;
}

}  // namespace

// Built once, on the first call, and shared by reference afterwards. The top level has no
// "required" list because the same shape checks updates, which may carry a single field;
// checked_mapping_fields adds the two keys a create must have.
const json& skill_mapping_shape() {
  static const json shape = [] {
    using namespace shapes;
    static constexpr std::array<std::string_view, 8> evidence_types{
        "clip",    "stats",           "community",   "achievement",
        "document", "portfolio_piece", "testimonial", "certificate"};
    const json any;
    const json evidence{{"type", "object"},
                        {"additionalProperties", false},
                        {"required", {"title", "description"}},
                        {"properties",
                         {{"id", text(100)},
                          {"title", required_text(200)},
                          {"description", required_text(2000)},
                          {"type", {{"enum", names(evidence_types)}}},
                          {"url", web_address()},
                          {"verificationStatus", {{"enum", {"pending", "verified", "rejected"}}}}}}};
    return json{{"type", "object"},
                {"additionalProperties", false},
                {"properties",
                 {{"id", any},
                  {"createdAt", any},
                  {"updatedAt", any},
                  {"gameExpression", required_text(500)},
                  {"transferableSkill", required_text(200)},
                  {"industryApplications", text_list(20, 100)},
                  {"evidence", list_of(20, evidence)},
                  {"confidence", {{"type", "number"}, {"minimum", 0}, {"maximum", 100}}},
                  {"category", {{"enum", names(skill_categories)}}},
                  {"demandLevel", {{"enum", {"high", "medium", "low"}}}},
                  {"verified", {{"type", "boolean"}}},
                  {"aiGenerated", {{"type", "boolean"}}}}}};
  }();
  return shape;
}

namespace {

// The data JSON is the base and the columns are written over it, so a column wins if the same key
// is also in data.
json mapping_record(const Statement& row) {
  // With exceptions turned off, text that does not parse yields a discarded value, which is not an
  // object. The record then starts empty and still carries everything the columns hold.
  json record = json::parse(row.text_view(8), nullptr, false);
  if (!record.is_object()) record = json::object();
  record["id"] = row.text(0);
  record["gameExpression"] = row.text(1);
  record["transferableSkill"] = row.text(2);
  record["category"] = row.text(3);
  record["confidence"] = row.real(4);
  record["demandLevel"] = row.text(5);
  record["verified"] = row.integer(6) != 0;
  record["aiGenerated"] = row.integer(7) != 0;
  record["createdAt"] = row.text(9);
  record["updatedAt"] = row.text(10);
  // Lists missing from data become empty arrays, so a reader can loop over them without testing
  // for the key.
  for (const char* list : {"industryApplications", "evidence"}) {
    if (!record.contains(list)) record[list] = json::array();
  }
  return record;
}

Result<json> found_mapping(Connection& connection, std::string_view id) {
  auto statement = connection.prepare(std::string(record_sql) + " WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind(1, id);
  auto row = statement->step();
  // Two different outcomes: a failed step is a database error, while a step that succeeds with
  // false means no row has this id.
  if (!row) return fail(row.error());
  if (!*row) return fail(Status::not_found("Skill mapping not found"));
  return mapping_record(*statement);
}

}  // namespace

const json& proposed_mapping_shape() {
  static const json shape = [] {
    // A copy, so the erasing below leaves the shared shape untouched. Limits and enums stay tied
    // to skill_mapping_shape and follow it when it changes.
    json shape = skill_mapping_shape();
    for (const char* key : {"id", "createdAt", "updatedAt", "evidence", "verified", "aiGenerated"}) {
      shape["properties"].erase(key);
    }
    // Without this key the shape no longer forbids extra properties, so a proposal with an
    // unexpected key is not refused for that alone.
    shape.erase("additionalProperties");
    shape["required"] = {"gameExpression", "transferableSkill", "category", "confidence"};
    return shape;
  }();
  return shape;
}

Result<json> checked_mapping_fields(const json& body, bool creating) {
  if (!body.is_object()) return fail(Status::invalid("The skill mapping must be a JSON object"));
  // Trimming comes before the shape check, so length limits count the text as it will be stored.
  json fields = trimmed_texts(body);
  // Dropped rather than refused: a client may send back a whole record it was given, and the
  // stored id and times still cannot be changed this way.
  for (const char* read_only : {"id", "createdAt", "updatedAt"}) fields.erase(read_only);
  if (creating) {
    for (const char* key : {"gameExpression", "transferableSkill"}) {
      if (!fields.contains(key)) return fail(Status::invalid(std::string(key) + " is required"));
    }
  }
  if (auto checked = check_shape(skill_mapping_shape(), fields); !checked) return fail(checked.error());
  fields = without_nested_nulls(std::move(fields));
  // Runs for updates as well as creates. An item with only a title and a description leaves here
  // with an id such as "evidence-" plus a random token, type "document" and status "pending";
  // values the client gave are kept, except an empty id.
  if (fields.contains("evidence") && fields["evidence"].is_array()) {
    for (auto& item : fields["evidence"]) {
      if (!item.contains("id") || item["id"] == "") item["id"] = "evidence-" + random_token(6);
      if (!item.contains("type")) item["type"] = "document";
      if (!item.contains("verificationStatus")) item["verificationStatus"] = "pending";
    }
  }
  return fields;
}

Result<json> list_skill_mappings(Connection& connection) {
  // The id breaks ties between mappings created at the same time, so their order stays the same
  // from one call to the next.
  auto statement =
      connection.prepare(std::string(record_sql) + " ORDER BY created_at DESC, id DESC");
  if (!statement) return fail(statement.error());
  return rows_as_records(*statement, mapping_record);
}

// The fields must come from checked_mapping_fields with creating set: the two texts are read with
// operator[] on a const object, which has no defined result for a missing key. The other columns
// fall back to "technical", 50, "medium" and false. Parameter ?10 appears twice in the SQL, so
// created_at and updated_at start out equal.
Result<json> create_skill_mapping(Connection& connection, const json& fields,
                                  const std::string& now) {
  const std::string id = "skill-" + random_token(9);
  if (auto inserted = run_statement(
          connection,
          "INSERT INTO skill_mappings (id, game_expression, transferable_skill, category, "
          "confidence, demand_level, verified, ai_generated, data, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10)",
          id, fields["gameExpression"].get<std::string>(),
          fields["transferableSkill"].get<std::string>(),
          fields.value("category", std::string("technical")), fields.value("confidence", 50.0),
          fields.value("demandLevel", std::string("medium")), fields.value("verified", false),
          fields.value("aiGenerated", false),
          merged_data(json::object(), fields, data_columns).dump(), now);
      !inserted) {
    return fail(inserted.error());
  }
  return found_mapping(connection, id);
}

Result<json> update_skill_mapping(Connection& connection, std::string_view id, const json& fields,
                                  const std::string& now) {
  // Read first because the new data is the old object merged with the fields; the same read tells
  // an unknown id apart before anything is written.
  auto data = json_by_id(connection, "SELECT data FROM skill_mappings WHERE id = ?1", id);
  if (!data) return fail(data.error());
  if (!*data) return fail(Status::not_found("Skill mapping not found"));
  // This helper and the two after it give nullopt for a key that is absent or of another type, and
  // coalesce then keeps the column's present value. A body of { confidence: 80 } thus changes
  // confidence to 80 and leaves the other six columns alone, while updated_at moves in any case.
  const auto text = [&](const char* key) -> std::optional<std::string> {
    return fields.contains(key) && fields[key].is_string()
               ? std::optional(fields[key].get<std::string>())
               : std::nullopt;
  };
  const auto flag = [&](const char* key) -> std::optional<bool> {
    return fields.contains(key) && fields[key].is_boolean() ? std::optional(fields[key].get<bool>())
                                                            : std::nullopt;
  };
  const std::optional<double> confidence =
      fields.contains("confidence") && fields["confidence"].is_number()
          ? std::optional(fields["confidence"].get<double>())
          : std::nullopt;
  if (auto updated = run_statement(
          connection,
          "UPDATE skill_mappings SET game_expression = coalesce(?2, game_expression), "
          "transferable_skill = coalesce(?3, transferable_skill), category = coalesce(?4, "
          "category), confidence = coalesce(?5, confidence), demand_level = coalesce(?6, "
          "demand_level), verified = coalesce(?7, verified), ai_generated = coalesce(?8, "
          "ai_generated), data = ?9, updated_at = ?10 WHERE id = ?1",
          id, text("gameExpression"), text("transferableSkill"), text("category"), confidence,
          text("demandLevel"), flag("verified"), flag("aiGenerated"),
          merged_data(std::move(**data), fields, data_columns).dump(), now);
      !updated) {
    return fail(updated.error());
  }
  return found_mapping(connection, id);
}

Outcome delete_skill_mapping(Connection& connection, std::string_view id) {
  if (auto deleted = run_statement(connection, "DELETE FROM skill_mappings WHERE id = ?1", id);
      !deleted) {
    return deleted;
  }
  // A DELETE that matches nothing still succeeds, so the row count tells whether the id existed.
  // It must be read before another statement runs on this connection.
  if (connection.changes() == 0) return fail(Status::not_found("Skill mapping not found"));
  return {};
}

Result<bool> skill_mapping_exists(Connection& connection, std::string_view game_expression,
                                  std::string_view transferable_skill) {
  // Stored and given texts are folded by the same SQL functions, so " Raid Leading" matches a
  // stored "raid leading" while the table keeps the spelling it was given. Both texts must match;
  // one alone is no duplicate.
  auto statement = connection.prepare(
      "SELECT 1 FROM skill_mappings WHERE lower(trim(game_expression)) = lower(trim(?1)) AND "
      "lower(trim(transferable_skill)) = lower(trim(?2)) LIMIT 1");
  if (!statement) return fail(statement.error());
  statement->bind_all(game_expression, transferable_skill);
  auto row = statement->step();
  if (!row) return fail(row.error());
  return *row;
}

}  // namespace korvane::server
