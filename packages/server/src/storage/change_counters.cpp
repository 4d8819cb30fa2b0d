#include "storage/change_counters.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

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
  // One constant statement for any set of up to eight tables (the unused places stay NULL and
  // match nothing), so a kept answer checks its freshness with a single cached lookup.
  constexpr std::size_t places = 8;
  if (tables.size() > places) {
    return fail(Status::io_error(fmt::format("cannot sum more than {} change counters", places)));
  }
  auto statement = connection.prepare(
      "SELECT count(*), coalesce(sum(generation), 0) FROM change_counters "
      "WHERE name IN (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!statement) return fail(statement.error());
  for (std::size_t i = 0; i < tables.size(); ++i) statement->bind(static_cast<int>(i + 1), tables[i]);
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row || statement->integer(0) != static_cast<std::int64_t>(tables.size())) {
    return fail(Status::io_error(
        fmt::format("no change counter for one of {}", fmt::join(tables, ", "))));
  }
  return statement->integer(1);
}

}  // namespace korvane::server
