#include "storage/singleton_document.hpp"

#include "core/clock.hpp"
#include "core/json_text.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

struct DocumentSql {
  std::string_view select;
  std::string_view upsert;
};

DocumentSql sql_for(DocumentTable table) {
  switch (table) {
    case DocumentTable::settings:
      return {"SELECT data, created_at, updated_at FROM settings WHERE id = 'default'",
              "INSERT INTO settings (id, data, created_at, updated_at) "
              "VALUES ('default', ?1, ?2, ?2) ON CONFLICT(id) DO UPDATE SET "
              "data = excluded.data, updated_at = excluded.updated_at "
              "RETURNING created_at, updated_at"};
    case DocumentTable::user_profile:
      return {"SELECT data, created_at, updated_at FROM user_profile WHERE id = 'default'",
              "INSERT INTO user_profile (id, data, created_at, updated_at) "
              "VALUES ('default', ?1, ?2, ?2) ON CONFLICT(id) DO UPDATE SET "
              "data = excluded.data, updated_at = excluded.updated_at "
              "RETURNING created_at, updated_at"};
    case DocumentTable::automation_apply_policy:
      return {"SELECT data, created_at, updated_at FROM automation_apply_policy "
              "WHERE id = 'default'",
              "INSERT INTO automation_apply_policy (id, data, created_at, updated_at) "
              "VALUES ('default', ?1, ?2, ?2) ON CONFLICT(id) DO UPDATE SET "
              "data = excluded.data, updated_at = excluded.updated_at "
              "RETURNING created_at, updated_at"};
  }
  return {};
}

}  // namespace

Result<StoredDocument> load_document(Connection& connection, DocumentTable table) {
  auto statement = connection.prepare(sql_for(table).select);
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  StoredDocument document;
  if (!*row) return document;
  auto parsed = parse_json_or_discarded(statement->text_view(0));
  if (parsed.is_object()) document.data = std::move(parsed);
  document.created_at = statement->text(1);
  document.updated_at = statement->text(2);
  return document;
}

Result<StoredDocument> save_document(Connection& connection, DocumentTable table,
                                     const nlohmann::json& data) {
  auto statement = connection.prepare(sql_for(table).upsert);
  if (!statement) return fail(statement.error());
  statement->bind_all(data.dump(), now_iso8601());
  auto row = statement->step();
  if (!row) return fail(row.error());
  StoredDocument document{data, statement->text(0), statement->text(1)};
  if (auto done = statement->run(); !done) return fail(done.error());
  return document;
}

}  // namespace korvane::server
