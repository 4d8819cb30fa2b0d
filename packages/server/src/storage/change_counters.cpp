/*
 * Writes the SQL that makes SQLite count changes per table, and reads and adds up those counts.
 * Callers compare sums taken at two moments: an equal sum over the same tables means no counted
 * write was committed in between.
 */
#include "storage/change_counters.hpp"

#include <fmt/format.h>

#include <algorithm>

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
    // Table names go into the SQL unquoted, so they must be plain identifiers.
    sql += fmt::format("INSERT INTO change_counters (name, generation) VALUES ('{}', 0);\n", table);
    for (auto kind : {"insert", "update", "delete"}) {
      // SQLite triggers fire per row: deleting three rows adds three, and a statement that matches
      // no row adds nothing.
      sql += fmt::format(
          "CREATE TRIGGER {0}_count_{1} AFTER {1} ON {0} BEGIN\n"
          "  UPDATE change_counters SET generation = generation + 1 WHERE name = '{0}';\n"
          "END;\n",
          table, kind);
    }
  }
  return sql;
}

Result<ChangeCounters> read_change_counters(Connection& connection) {
  auto statement = connection.prepare("SELECT name, generation FROM change_counters");
  if (!statement) return fail(statement.error());
  ChangeCounters counters;
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return counters;
    counters.emplace_back(statement->text(0), statement->integer(1));
  }
}

Result<std::int64_t> sum_of_counters(const ChangeCounters& counters,
                                     std::span<const std::string_view> tables) {
  std::int64_t sum = 0;
  for (auto table : tables) {
    const auto counter = std::ranges::find(counters, table, &ChangeCounters::value_type::first);
    // A missing counter is an error because counting it as zero would make the table look
    // unchanged forever. A table listed twice is added twice.
    if (counter == counters.end()) {
      return fail(Status::io_error(fmt::format("no change counter for {}", table)));
    }
    sum += counter->second;
  }
  return sum;
}

Result<std::int64_t> change_generation(Connection& connection,
                                       std::span<const std::string_view> tables) {
  auto counters = read_change_counters(connection);
  if (!counters) return fail(counters.error());
  return sum_of_counters(*counters, tables);
}

}  // namespace korvane::server
