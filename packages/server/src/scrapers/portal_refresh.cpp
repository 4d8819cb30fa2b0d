#include "scrapers/portal_refresh.hpp"

#include "automation/run_scheduler.hpp"
#include "scrapers/gaming_portals.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

std::string run_error(const json& run) {
  const auto& output = run["output"];
  if (output.is_object() && output.value("error", json()).is_string()) return output["error"];
  if (run["error"].is_object()) return run["error"].value("message", "the scrape failed");
  return "the scrape did not finish in time";
}

}  // namespace

std::vector<PortalRefresh::Started> PortalRefresh::start(const json& stored_settings) {
  std::vector<Started> started;
  for (const auto& portal : gaming_portals_from(stored_settings)) {
    if (!portal.enabled) continue;
    auto run = scheduler_.submit({.type = "scrape", .input = {{"target", "jobs_" + portal.id},
                                                              {"origin", "jobs-refresh"}}});
    if (run) started.push_back({(*run)["id"].get<std::string>(), portal.id, portal.name});
  }
  return started;
}

json PortalRefresh::finish(const std::vector<Started>& started, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  json sources = json::array();
  for (const auto& [id, portal_id, portal_name] : started) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    auto run = runs_.wait_for_end(id, std::max(left, std::chrono::milliseconds(0)));
    if (!run) continue;
    const auto& output = (*run)["output"];
    json entry{{"type", "portal"},
               {"token", portal_id},
               {"company", portal_name},
               {"runId", id},
               {"fetched", output.is_object() ? output.value("scraped", 0) : 0},
               {"pages", output.is_object() ? output.value("pages", 0) : 0},
               {"inserted", output.is_object() ? output.value("inserted", 0) : 0},
               {"updated", output.is_object() ? output.value("updated", 0) : 0},
               {"unchanged", output.is_object() ? output.value("unchanged", 0) : 0},
               {"duplicates", output.is_object() ? output.value("duplicates", 0) : 0},
               {"studiosCreated", output.is_object() ? output.value("studiosCreated", 0) : 0}};
    if ((*run)["status"] == "success") {
      const auto errors = output.value("errors", json::array());
      entry["status"] = errors.empty() ? "ok" : "partial";
      if (!errors.empty()) entry["error"] = errors.front();
    } else {
      entry["status"] = "error";
      entry["error"] = run_error(*run);
    }
    sources.push_back(std::move(entry));
  }
  return sources;
}

}  // namespace korvane::server
