#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::server {

// The sections a letter's content record may have, in reading order.
inline constexpr std::array<std::string_view, 6> known_letter_sections{
    "opening", "introduction", "body", "closing", "conclusion", "signature"};

// The letter's section texts in reading order: the known sections in their order, then any
// other text member; blank ones left out, each trimmed.
std::vector<std::string> ordered_sections(const nlohmann::json& content);

}  // namespace korvane::server
