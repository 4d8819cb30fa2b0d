#pragma once

#include <nlohmann/json.hpp>

#include "core/status.hpp"

namespace korvane::server {

// The stored settings document (the plain members, no credentials) held against the rules of
// PUT /api/settings, member by member. providerDiagnostics, which only the server writes, has
// its own shape check; the read-only members a client may echo (id, has… flags, timestamps)
// are dropped.

// Strict, for documents from outside (a backup): the first member the rules refuse fails the
// whole document with its reason. Returns the document as the update rules normalise it.
Result<nlohmann::json> validate_stored_settings(const nlohmann::json& stored);

// Lenient, for reading what is stored: members the rules refuse are left out, so a value of
// the wrong type (written by an older version, say) can never break a reader.
nlohmann::json readable_settings(const nlohmann::json& stored);

}  // namespace korvane::server
