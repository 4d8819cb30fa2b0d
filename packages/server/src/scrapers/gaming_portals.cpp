#include "scrapers/gaming_portals.hpp"

#include "core/text.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

const std::vector<GamingPortal>& defaults() {
  static const std::vector<GamingPortal> portals{
      {"hitmarker", "Hitmarker", "hitmarker", "https://hitmarker.net/jobs", true},
      {"grackle", "GrackleHQ", "grackle", "https://gracklehq.com/jobs", false},
      {"workwithindies", "Work With Indies", "workwithindies", "https://www.workwithindies.com/jobs",
       false},
      {"remotegamejobs", "RemoteGameJobs", "remotegamejobs", "https://remotegamejobs.com/", false},
      {"gamesjobsdirect", "GamesJobsDirect", "gamesjobsdirect", "https://www.gamesjobsdirect.com/",
       false},
      {"pocketgamer", "PocketGamer Jobs", "pocketgamer", "https://www.pocketgamer.biz/jobs/", false},
  };
  return portals;
}

const json& stored_list(const json& stored_settings) {
  static const json empty = json::array();
  const json* node = &stored_settings;
  for (const char* key : {"automationSettings", "jobProviders", "gamingPortals"}) {
    if (!node->is_object()) return empty;
    const auto found = node->find(key);
    if (found == node->end()) return empty;
    node = &*found;
  }
  return node->is_array() ? *node : empty;
}

// The stored record for the portal: the one with its id, else the one at its position that
// names no other portal.
const json* stored_entry(const json& list, std::string_view id, std::size_t position) {
  for (const auto& item : list) {
    if (item.is_object() && item.value("id", json()) == id) return &item;
  }
  if (position < list.size() && list[position].is_object()) {
    const auto& item = list[position];
    const auto other = item.value("id", json());
    if (!other.is_string() || trim(other.get<std::string>()).empty()) return &item;
  }
  return nullptr;
}

std::string text_member(const json& item, const char* key) {
  const auto found = item.find(key);
  return found != item.end() && found->is_string() ? trim(found->get<std::string>()) : "";
}

}  // namespace

std::vector<GamingPortal> gaming_portals_from(const json& stored_settings) {
  const auto& list = stored_list(stored_settings);
  std::vector<GamingPortal> portals = defaults();
  for (std::size_t i = 0; i < portals.size(); ++i) {
    auto& portal = portals[i];
    const json* item = stored_entry(list, portal.id, i);
    if (!item) continue;
    if (auto name = text_member(*item, "name"); !name.empty()) portal.name = name;
    if (auto source = text_member(*item, "source"); !source.empty()) portal.source = source;
    const auto url = text_member(*item, "fallbackUrl");
    if (!url.empty() && url.find(".test") == std::string::npos &&
        url.find("example.com") == std::string::npos) {
      portal.fallback_url = url;
    }
    const auto enabled = item->find("enabled");
    portal.enabled = enabled != item->end() && enabled->is_boolean() && enabled->get<bool>();
  }
  return portals;
}

bool portal_configured(const json& stored_settings, std::string_view portal_id) {
  const auto& list = stored_list(stored_settings);
  if (list.empty()) return true;  // nothing stored: the defaults configure every portal
  for (std::size_t i = 0; i < defaults().size(); ++i) {
    if (defaults()[i].id == portal_id) return stored_entry(list, portal_id, i) != nullptr;
  }
  return false;
}

}  // namespace korvane::server
