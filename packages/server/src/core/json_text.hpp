#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

// Copying, printing and comparing a JSON value recurse once per level of nesting, so text
// from outside is refused past this depth before it can exhaust a thread's stack.
inline constexpr int json_depth_limit = 64;

// Parses JSON text that came from outside the process: request bodies, socket frames, backup
// files, answers of peers, stored documents. Fails (`invalid`) with "<what> is not valid
// JSON" or "<what> nests deeper than 64 levels".
Result<nlohmann::json> parse_json(std::string_view text, std::string_view what);

// The text answers carry: compact, bytes that are not UTF-8 replaced rather than refused.
std::string compact_json(const nlohmann::json& value);

// The same, as a discarded value on any failure, where callers only need to know "no".
nlohmann::json parse_json_or_discarded(std::string_view text);

}  // namespace korvane::server
