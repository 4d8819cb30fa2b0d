#pragma once

#include <span>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

// Brings the database to the newest schema, one migration per PRAGMA user_version step, each
// in its own transaction. Fails when the file was written by a newer Korvane.
Outcome migrate(Connection& connection);
// The same, stopping at `version` (an older schema, to read data written under it).
Outcome migrate_to(Connection& connection, int version);

int latest_schema_version();

// The tables a workspace backup carries, parents before children (the order of import).
// Credentials (API keys, sealed secrets) and the derived search index are never part of it.
std::span<const std::string_view> backup_tables();

// Tables deliberately left out of backups; every other table must be in backup_tables().
std::span<const std::string_view> tables_outside_backup();

}  // namespace korvane::server
