#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::server {

// One of the six game-industry job portals the scraper reads.
struct GamingPortal {
  std::string id;  // hitmarker, grackle, workwithindies, remotegamejobs, gamesjobsdirect, pocketgamer
  std::string name;
  std::string source;
  std::string fallback_url;  // the page (or feed) the portal's jobs are read from
  bool enabled = false;
};

inline constexpr std::array<std::string_view, 6> gaming_portal_ids{
    "hitmarker", "grackle", "workwithindies", "remotegamejobs", "gamesjobsdirect", "pocketgamer"};

// The six portals, in order, from the stored settings (automationSettings.jobProviders
// .gamingPortals): each takes the stored entry with its id, else the one at its position;
// blank names and sources fall back to the defaults, and so does a fallback URL that is blank
// or points at a placeholder domain (".test", "example.com").
std::vector<GamingPortal> gaming_portals_from(const nlohmann::json& stored_settings);

// Whether the stored settings carry an entry (by id or position) for the portal.
bool portal_configured(const nlohmann::json& stored_settings, std::string_view portal_id);

}  // namespace korvane::server
