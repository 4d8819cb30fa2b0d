#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

// Rows of (key, count) from a two-column query without parameters, as a JSON object.
Result<nlohmann::json> count_by(Connection& connection, std::string_view sql);

// The JSON text in the first column of the row a one-parameter query finds for `id`, parsed;
// nothing when there is no such row.
Result<std::optional<nlohmann::json>> json_by_id(Connection& connection, std::string_view sql,
                                                 std::string_view id);

}  // namespace korvane::server
