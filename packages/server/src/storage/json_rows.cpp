#include "storage/json_rows.hpp"

#include "storage/database.hpp"

namespace korvane::server {

Result<nlohmann::json> count_by(Connection& connection, std::string_view sql) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  nlohmann::json out = nlohmann::json::object();
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return out;
    out[statement->text(0)] = statement->integer(1);
  }
}

Result<std::optional<nlohmann::json>> json_by_id(Connection& connection, std::string_view sql,
                                                 std::string_view id) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return std::nullopt;
  return nlohmann::json::parse(statement->text(0));
}

}  // namespace korvane::server
