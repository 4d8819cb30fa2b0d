#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

class Connection;
class Statement;

// How a backup carries a column, read from its declared type (see storage/schema.cpp).
enum class ColumnKind { text, integer, real, boolean, json_text, blob };

struct Column {
  std::string name;
  ColumnKind kind;
  bool required;  // NOT NULL without a default
};

// The columns of a table as the connection's schema declares them, in order.
Result<std::vector<Column>> columns_of(Connection& connection, std::string_view table);

// The current row of `row` as a JSON object, reading `columns` from result column `first` on.
nlohmann::json row_json(const Statement& row, const std::vector<Column>& columns, int first = 0);

// Checks one row of a document against the columns (known names, types, required ones
// present); `place` names the row in messages ("tables.jobs[3]").
Outcome check_row(const nlohmann::json& row, const std::vector<Column>& columns,
                  const std::string& place);

// Inserts a checked row; a broken constraint reads as `invalid` naming the row.
Outcome insert_row(Connection& connection, std::string_view table, const nlohmann::json& row,
                   const std::vector<Column>& columns, const std::string& place);

}  // namespace korvane::server
