#include "studios/studio_store.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/text.hpp"
#include "jobs/job_classifier.hpp"
#include "storage/database.hpp"
#include "storage/json_rows.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::string_view studio_record_sql = R"sql(json_patch(json_patch(
  '{"games":[],"technologies":[],"commonRoles":[],"benefits":[],"culture":{"values":[],"workStyle":""}}',
  s.data), json_object(
  'id', s.id, 'name', s.name, 'type', s.type, 'size', s.size, 'location', s.location,
  'category', s.category,
  'remoteWork', json(CASE WHEN s.remote_work IS NULL THEN NULL
                          WHEN s.remote_work THEN 'true' ELSE 'false' END),
  'openJobs', (SELECT count(*) FROM jobs WHERE studio_id = s.id),
  'createdAt', s.created_at, 'updatedAt', s.updated_at)))sql";

const std::string& list_sql() {
  static const std::string sql = fmt::format(R"sql(
SELECT {} FROM studios s
WHERE (?1 IS NULL OR instr(lower(s.name), ?1) OR instr(lower(s.location), ?1)
       OR instr(lower(coalesce(json_extract(s.data, '$.description'), '')), ?1))
  AND (?2 IS NULL OR s.type = ?2)
  AND (?3 IS NULL OR s.size = ?3)
  AND (?4 IS NULL OR s.category = ?4)
  AND (?5 IS NULL OR coalesce(s.remote_work, 0) = ?5)
ORDER BY s.name COLLATE NOCASE, s.id
)sql",
                                             studio_record_sql);
  return sql;
}

const std::string& find_sql() {
  static const std::string sql =
      fmt::format("SELECT {} FROM studios s WHERE s.id = ?1", studio_record_sql);
  return sql;
}

constexpr std::array<std::string_view, 6> column_members{"name",     "type",     "size",
                                                         "location", "category", "remoteWork"};

bool is_column(const std::string& key) {
  return std::ranges::find(column_members, key) != column_members.end();
}

// The data members of checked fields merged into stored data: null removes.
json merged_data(json data, const json& fields) {
  for (const auto& [key, value] : fields.items()) {
    if (is_column(key)) continue;
    if (value.is_null()) {
      data.erase(key);
    } else {
      data[key] = value;
    }
  }
  return data;
}

Result<std::optional<json>> stored_data(Connection& connection, std::string_view id) {
  auto statement = connection.prepare("SELECT data FROM studios WHERE id = ?1");
  if (!statement) return fail(statement.error());
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return std::nullopt;
  auto data = json::parse(statement->text(0), nullptr, false);
  return data.is_object() ? data : json::object();
}

Outcome run(Connection& connection, std::string_view sql, const auto&... values) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  return statement->bind_all(values...).run();
}

Result<json> require_studio(Connection& connection, std::string_view id) {
  auto found = find_studio(connection, id);
  if (!found) return fail(found.error());
  if (!*found) return fail(Status::not_found("Studio not found"));
  return std::move(**found);
}

// What the jobs of one company tell about its studio.
Result<json> derived_studio_facts(Connection& connection, const std::string& company,
                                  const std::string& unknown_location) {
  auto place = connection.prepare(
      "SELECT location, count(*) AS n FROM jobs WHERE company = ?1 AND location <> ?2 "
      "AND remote = 0 GROUP BY location ORDER BY n DESC, location LIMIT 1");
  if (!place) return fail(place.error());
  place->bind_all(company, unknown_location);
  auto row = place->step();
  if (!row) return fail(row.error());
  json facts{{"location", *row ? place->text(0) : std::string()}};
  auto remote = connection.prepare("SELECT max(remote) FROM jobs WHERE company = ?1");
  if (!remote) return fail(remote.error());
  remote->bind(1, company);
  if (auto remote_row = remote->step(); !remote_row) return fail(remote_row.error());
  facts["remote"] = remote->integer(0) != 0;
  auto technologies = connection.prepare(
      "SELECT t.value, count(*) AS n FROM jobs j, json_each(j.data, '$.technologies') t "
      "WHERE j.company = ?1 GROUP BY t.value ORDER BY n DESC, t.value LIMIT 8");
  if (!technologies) return fail(technologies.error());
  technologies->bind(1, company);
  facts["technologies"] = json::array();
  while (true) {
    auto tech_row = technologies->step();
    if (!tech_row) return fail(tech_row.error());
    if (!*tech_row) break;
    facts["technologies"].push_back(technologies->text(0));
  }
  return facts;
}

}  // namespace

std::string studio_id_for(std::string_view name) {
  return "studio-" + slugify(name);
}

Result<json> list_studios(Connection& connection, const StudioQuery& query) {
  auto statement = connection.prepare(list_sql());
  if (!statement) return fail(statement.error());
  statement->bind_all(query.search, query.type, query.size, query.category, query.remote_work);
  json studios = json::array();
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return studios;
    studios.push_back(json::parse(statement->text(0)));
  }
}

Result<std::optional<json>> find_studio(Connection& connection, std::string_view id) {
  return json_by_id(connection, find_sql(), id);
}

Result<json> create_studio(Connection& connection, const json& fields, const std::string& now) {
  const auto name = fields.at("name").get<std::string>();
  if (slugify(name).empty()) return fail(Status::invalid("name must hold a letter or a digit"));
  const auto id = studio_id_for(name);
  auto existing = stored_data(connection, id);
  if (!existing) return fail(existing.error());
  if (*existing) return fail(Status::conflict("A studio named " + name + " already exists"));
  json data = merged_data(json{{"origin", "user"}}, fields);
  const auto remote = fields.value("remoteWork", json());
  if (auto done = run(connection,
                      "INSERT INTO studios (id, name, type, size, location, category, "
                      "remote_work, data, created_at, updated_at) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)",
                      id, name, fields.value("type", std::string()),
                      fields.value("size", std::string()), fields.value("location", std::string()),
                      fields.contains("category") && fields["category"].is_string()
                          ? std::optional(fields["category"].get<std::string>())
                          : std::nullopt,
                      remote.is_boolean() ? std::optional(remote.get<bool>()) : std::nullopt,
                      data.dump(), now);
      !done) {
    return fail(done.error());
  }
  return require_studio(connection, id);
}

Result<json> update_studio(Connection& connection, std::string_view id, const json& fields,
                           const std::string& now) {
  auto existing = stored_data(connection, id);
  if (!existing) return fail(existing.error());
  if (!*existing) return fail(Status::not_found("Studio not found"));
  // Each column keeps its value unless the update names it (flag ?n, value ?n+1).
  const auto sent = [&](const char* key) { return fields.contains(key); };
  const auto text_of = [&](const char* key) {
    return fields.contains(key) && fields[key].is_string()
               ? std::optional(fields[key].get<std::string>())
               : std::nullopt;
  };
  const auto remote = fields.value("remoteWork", json());
  if (auto done = run(connection, R"sql(
UPDATE studios SET
  name = CASE WHEN ?2 THEN ?3 ELSE name END,
  type = CASE WHEN ?4 THEN coalesce(?5, '') ELSE type END,
  size = CASE WHEN ?6 THEN coalesce(?7, '') ELSE size END,
  location = CASE WHEN ?8 THEN coalesce(?9, '') ELSE location END,
  category = CASE WHEN ?10 THEN ?11 ELSE category END,
  remote_work = CASE WHEN ?12 THEN ?13 ELSE remote_work END,
  data = ?14, updated_at = ?15
WHERE id = ?1
)sql",
                      id, sent("name"), text_of("name"), sent("type"), text_of("type"),
                      sent("size"), text_of("size"), sent("location"), text_of("location"),
                      sent("category"), text_of("category"), sent("remoteWork"),
                      remote.is_boolean() ? std::optional(remote.get<bool>()) : std::nullopt,
                      merged_data(**existing, fields).dump(), now);
      !done) {
    return fail(done.error());
  }
  return require_studio(connection, id);
}

Outcome delete_studio(Connection& connection, std::string_view id) {
  if (auto done = run(connection, "DELETE FROM studios WHERE id = ?1", id); !done) return done;
  if (connection.changes() == 0) return fail(Status::not_found("Studio not found"));
  return {};
}

Result<json> studio_analytics(Connection& connection) {
  auto totals = connection.prepare(
      "SELECT count(*), coalesce(sum(coalesce(remote_work, 0)), 0) FROM studios");
  if (!totals) return fail(totals.error());
  if (auto row = totals->step(); !row) return fail(row.error());
  json analytics{{"totalStudios", totals->integer(0)}, {"remoteWorkStudios", totals->integer(1)}};
  auto by_type = count_by(connection,
                          "SELECT CASE WHEN type = '' THEN 'Unknown' ELSE type END AS t, count(*) "
                          "FROM studios GROUP BY t ORDER BY t");
  if (!by_type) return fail(by_type.error());
  analytics["byType"] = std::move(*by_type);
  auto by_size = count_by(connection,
                          "SELECT CASE WHEN size = '' THEN 'N/A' ELSE size END AS z, count(*) "
                          "FROM studios GROUP BY z ORDER BY z");
  if (!by_size) return fail(by_size.error());
  analytics["bySize"] = std::move(*by_size);
  auto technologies = connection.prepare(
      "SELECT t.value, count(*) AS n FROM studios s, json_each(s.data, '$.technologies') t "
      "WHERE t.type = 'text' GROUP BY t.value ORDER BY n DESC, t.value LIMIT 10");
  if (!technologies) return fail(technologies.error());
  analytics["topTechnologies"] = json::array();
  while (true) {
    auto row = technologies->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    analytics["topTechnologies"].push_back(
        {{"name", technologies->text(0)}, {"count", technologies->integer(1)}});
  }
  return analytics;
}

Result<int> link_job_studios(Connection& connection, const JobTaxonomy& taxonomy,
                             const std::string& unknown_company,
                             const std::string& unknown_location, const std::string& now) {
  auto companies = connection.prepare(
      "SELECT DISTINCT company FROM jobs WHERE studio_id IS NULL AND company <> ?1");
  if (!companies) return fail(companies.error());
  companies->bind(1, unknown_company);
  std::vector<std::string> names;
  while (true) {
    auto row = companies->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    names.push_back(companies->text(0));
  }
  int created = 0;
  for (const auto& company : names) {
    if (slugify(company).empty()) continue;
    const auto id = studio_id_for(company);
    auto existing = stored_data(connection, id);
    if (!existing) return fail(existing.error());
    if (!*existing) {
      auto facts = derived_studio_facts(connection, company, unknown_location);
      if (!facts) return fail(facts.error());
      const json data{{"origin", "jobs"}, {"technologies", (*facts)["technologies"]}};
      if (auto done = run(connection,
                          "INSERT INTO studios (id, name, type, location, remote_work, data, "
                          "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
                          id, company, classify_studio(company, taxonomy),
                          (*facts)["location"].get<std::string>(), (*facts)["remote"].get<bool>(),
                          data.dump(), now);
          !done) {
        return fail(done.error());
      }
      ++created;
    }
    if (auto done = run(connection,
                        "UPDATE jobs SET studio_id = ?1 WHERE company = ?2 AND studio_id IS NULL",
                        id, company);
        !done) {
      return fail(done.error());
    }
  }
  return created;
}

}  // namespace korvane::server
