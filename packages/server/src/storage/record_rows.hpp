#pragma once

#include <functional>
#include <span>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/status.hpp"
#include "storage/database.hpp"

namespace korvane::server {

// Helpers for tables that keep a few members in columns and the rest in a JSON `data` column.

// Runs one statement that returns no rows, with the values bound in order.
template <typename... Values>
Outcome run_statement(Connection& connection, std::string_view sql, const Values&... values) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  return statement->bind_all(values...).run();
}

// The data object with the checked fields merged in: a member sent replaces the stored one,
// null removes it; members kept in columns are left out.
nlohmann::json merged_data(nlohmann::json data, const nlohmann::json& fields,
                           std::span<const std::string_view> columns);

// Every row the statement gives, each made into a record by `record`.
Result<nlohmann::json> rows_as_records(Statement& statement,
                                       const std::function<nlohmann::json(const Statement&)>& record);

}  // namespace korvane::server
