#include "storage/change_counters.hpp"

#include <fmt/format.h>

#include "storage/database.hpp"

namespace korvane::server {

std::string change_counter_sql(std::span<const std::string_view> tables, bool create_table) {
  std::string sql;
  if (create_table) {
    sql +=
        "CREATE TABLE change_counters (\n"
        "  name TEXT PRIMARY KEY,\n"
        "  generation INTEGER NOT NULL DEFAULT 0\n"
        ") WITHOUT ROWID;\n";
  }
  for (auto table : tables) {
    sql += fmt::format("INSERT INTO change_counters (name, generation) VALUES ('{}', 0);\n", table);
    for (auto kind : {"insert", "update", "delete"}) {
      sql += fmt::format(
          "CREATE TRIGGER {0}_count_{1} AFTER {1} ON {0} BEGIN\n"
          "  UPDATE change_counters SET generation = generation + 1 WHERE name = '{0}';\n"
          "END;\n",
          table, kind);
    }
  }
  return sql;
}

Result<std::int64_t> change_generation(Connection& connection,
                                       std::span<const std::string_view> tables) {
  // One statement per table keeps every SQL text constant (and cached per connection).
  std::int64_t sum = 0;
  for (auto table : tables) {
    auto statement = connection.prepare("SELECT generation FROM change_counters WHERE name = ?1");
    if (!statement) return fail(statement.error());
    statement->bind(1, table);
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return fail(Status::io_error(fmt::format("no change counter for {}", table)));
    sum += statement->integer(0);
  }
  return sum;
}

}  // namespace korvane::server
