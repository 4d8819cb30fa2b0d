#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

inline constexpr std::array<std::string_view, 12> studio_types{
    "AAA",     "Indie",     "Mobile",   "VR/AR",   "Platform", "Esports",
    "General", "Publisher", "Services", "AI/Tech", "Mid-size", "Unknown"};
inline constexpr std::array<std::string_view, 7> studio_categories{
    "AAA", "Indie", "Mobile", "VR/AR", "Platform", "Esports", "International"};

// Checks a studio body. Creating needs a name; an update changes only what it sends, and
// null (or blank text) removes an optional member. The result holds every sent member with
// its checked value (texts trimmed), null for a removal. Unknown members are refused by
// name; id, openJobs and the timestamps are ignored.
Result<nlohmann::json> validate_studio(const nlohmann::json& body, bool creating);

// Filters of GET /api/studios, each optional; texts match case-insensitively.
struct StudioQuery {
  std::optional<std::string> search;  // name, description or location
  std::optional<std::string> type;
  std::optional<std::string> size;
  std::optional<std::string> category;
  std::optional<bool> remote_work;

  // True when nothing narrows the list: the answer is the whole directory.
  bool whole_directory() const { return !search && !type && !size && !category && !remote_work; }
};

Result<StudioQuery> parse_studio_query(
    const std::vector<std::pair<std::string, std::string>>& query);

}  // namespace korvane::server
