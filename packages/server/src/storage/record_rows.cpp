#include "storage/record_rows.hpp"

#include <algorithm>

namespace korvane::server {

nlohmann::json merged_data(nlohmann::json data, const nlohmann::json& fields,
                           std::span<const std::string_view> columns) {
  if (!data.is_object()) data = nlohmann::json::object();
  for (const auto& [key, value] : fields.items()) {
    if (std::ranges::find(columns, key) != columns.end()) continue;
    if (value.is_null()) {
      data.erase(key);
    } else {
      data[key] = value;
    }
  }
  return data;
}

Result<nlohmann::json> rows_as_records(
    Statement& statement, const std::function<nlohmann::json(const Statement&)>& record) {
  nlohmann::json list = nlohmann::json::array();
  for (;;) {
    auto row = statement.step();
    if (!row) return fail(row.error());
    if (!*row) return list;
    list.push_back(record(statement));
  }
}

}  // namespace korvane::server
