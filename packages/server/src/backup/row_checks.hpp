#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

// The rules a backed-up row must meet beyond its column types: those of the routes that
// write the table, so a backup can hold nothing that the API would refuse (a "local" model
// endpoint on another host, a setting of the wrong type). Takes a whole row as exported and
// returns it as those rules normalise it, or the reason it is refused.
using RowCheck = Result<nlohmann::json> (*)(const nlohmann::json& row);

// Nothing for a table whose columns say all there is to check.
RowCheck row_check_for(std::string_view table);

}  // namespace korvane::server
