#include "storage/secret_store.hpp"

#include "core/clock.hpp"
#include "storage/database.hpp"

namespace korvane::server {

Result<std::vector<std::string>> stored_secret_names(Connection& connection) {
  return select_texts(connection, "SELECT name FROM secrets ORDER BY name");
}

Result<std::optional<std::vector<std::uint8_t>>> load_secret(Connection& connection,
                                                             std::string_view name) {
  auto statement = connection.prepare("SELECT sealed FROM secrets WHERE name = ?1");
  if (!statement) return fail(statement.error());
  statement->bind_all(name);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return std::nullopt;
  return statement->blob(0);
}

Outcome store_secret(Connection& connection, std::string_view name,
                     const std::vector<std::uint8_t>& sealed) {
  auto statement = connection.prepare(
      "INSERT INTO secrets (name, sealed, updated_at) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(name) DO UPDATE SET sealed = excluded.sealed, updated_at = excluded.updated_at");
  if (!statement) return fail(statement.error());
  statement->bind(1, name).bind_blob(2, sealed).bind(3, now_iso8601());
  return statement->run();
}

Outcome delete_secret(Connection& connection, std::string_view name) {
  auto statement = connection.prepare("DELETE FROM secrets WHERE name = ?1");
  if (!statement) return fail(statement.error());
  return statement->bind_all(name).run();
}

}  // namespace korvane::server
