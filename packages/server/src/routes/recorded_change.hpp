#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/status.hpp"
#include "gamification/activity.hpp"

namespace korvane::server {

class Connection;
class Database;

// A change to a workspace record: given the connection and the time as ISO-8601 text, it
// answers the changed record, which carries its "id".
using RecordChange = std::function<Result<nlohmann::json>(Connection&, const std::string& now)>;

// Runs the change and records `action` about the record's id (with its XP) in the activity
// history, in one transaction: both happen or neither does.
Result<nlohmann::json> recorded_change(Database& database, std::string_view action,
                                       std::string_view category, std::int64_t xp,
                                       const RecordChange& change);

}  // namespace korvane::server
