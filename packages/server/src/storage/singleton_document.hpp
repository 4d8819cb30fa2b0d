#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

// Workspace-wide records kept as one JSON object each (row id 'default').
enum class DocumentTable { settings, user_profile, automation_apply_policy };

struct StoredDocument {
  nlohmann::json data = nlohmann::json::object();  // {} when nothing was stored yet
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
};

// The stored object, or an empty one (no timestamps) when none exists yet.
Result<StoredDocument> load_document(Connection& connection, DocumentTable table);
// Creates or replaces the object; returns it with its timestamps.
Result<StoredDocument> save_document(Connection& connection, DocumentTable table,
                                     const nlohmann::json& data);

}  // namespace korvane::server
