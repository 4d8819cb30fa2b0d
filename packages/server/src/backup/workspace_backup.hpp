#pragma once

#include <nlohmann/json.hpp>

#include "core/clock.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Connection;

inline constexpr std::string_view backup_format = "korvane-workspace-backup";
inline constexpr std::string_view backup_version = "1";

// The whole workspace as one document: { format, version, schemaVersion, exportedAt, tables }
// with every backed-up table's rows. API keys, sealed credentials and the search index are
// never part of it.
Result<nlohmann::json> export_workspace(Connection& connection, SystemTime now);

// Replaces the workspace with a document made by export_workspace. The whole document is
// checked before anything is written; the caller's transaction makes the replacement all or
// nothing. Failures are `invalid` with the reason (table, row and column). Returns the number
// of rows imported per table.
Result<nlohmann::json> import_workspace(Connection& connection, const nlohmann::json& document);

}  // namespace korvane::server
