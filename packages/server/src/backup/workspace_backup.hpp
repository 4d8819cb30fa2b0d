#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/clock.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Connection;
class Database;

inline constexpr std::string_view backup_format = "korvane-workspace-backup";
inline constexpr std::string_view backup_version = "1";

// The whole workspace as one document: { format, version, schemaVersion, exportedAt, tables }
// with every backed-up table's rows. API keys, sealed credentials (provider keys, the SMTP
// password) and the search index are never part of it.
Result<nlohmann::json> export_workspace(Connection& connection, SystemTime now);

// Replaces the workspace with a document made by export_workspace, by this version or an
// older one. The header is checked first (format, version, schema version). The rows are
// then loaded into a staging database at the document's own schema version (column types,
// constraints and references checked there), migrated to the current schema and held to the
// rules of the routes that write them; only then does one transaction swap the workspace's
// tables for the staged ones. Anything wrong changes nothing and fails `invalid` with the
// reason (table, row and column). `staging` is a file path for the staging database (removed
// before and after) or ":memory:". Returns the number of rows imported per table.
Result<nlohmann::json> import_workspace(Database& database, const nlohmann::json& document,
                                        const std::filesystem::path& staging);

}  // namespace korvane::server
