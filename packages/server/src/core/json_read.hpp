#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::server {

// Forgiving readers for records that were already checked or come from a model: a member of
// the wrong type, or a blank one, reads as nothing instead of failing.

// The member's text, trimmed; empty when it is missing or not text.
std::string member_text(const nlohmann::json& object, std::string_view key);

// The member's non-blank texts, trimmed, in order; other items are skipped.
std::vector<std::string> member_texts(const nlohmann::json& object, std::string_view key);

// The member when it is an array, else an empty array.
const nlohmann::json& member_list(const nlohmann::json& object, std::string_view key);

}  // namespace korvane::server
