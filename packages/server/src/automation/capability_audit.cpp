#include "automation/capability_audit.hpp"

#include "automation/run_requests.hpp"
#include "scrapers/gaming_portals.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

json entry(std::string id, std::string name, std::string category, bool configured,
           json issues, bool enabled) {
  return {{"id", std::move(id)},
          {"name", std::move(name)},
          {"category", std::move(category)},
          {"configured", configured},
          {"enabled", enabled},
          {"issues", std::move(issues)},
          {"manualRunAvailable", configured},
          {"scheduledRunAvailable", configured},
          {"runHistoryAvailable", true},
          {"liveUpdatesAvailable", true}};
}

json runner_issues(const AutomationEnvironment& environment) {
  json issues = json::array();
  if (!environment.runner_available) issues.push_back({{"code", "runner_missing"}});
  return issues;
}

}  // namespace

json capability_audit(const Result<json>& stored_settings,
                      const AutomationEnvironment& environment) {
  json capabilities = json::array();

  json apply_issues = runner_issues(environment);
  if (!environment.browser_available) apply_issues.push_back({{"code", "browser_missing"}});
  capabilities.push_back(entry("job_apply", "Job Apply", "job_apply", apply_issues.empty(),
                               apply_issues, true));

  auto studios = entry("scrape_studios", "Studios", "scrape", environment.runner_available,
                       runner_issues(environment), true);
  studios["target"] = "studios";
  capabilities.push_back(std::move(studios));

  const json no_settings = json::object();
  const auto portals = gaming_portals_from(stored_settings ? *stored_settings : no_settings);
  for (const auto& portal : portals) {
    json issues = runner_issues(environment);
    if (!stored_settings) {
      issues.push_back({{"code", "provider_settings_unavailable"}});
    } else if (!portal_configured(*stored_settings, portal.id)) {
      issues.push_back({{"code", "portal_configuration_missing"}, {"portalId", portal.id}});
    } else {
      if (!portal.enabled) {
        issues.push_back(
            {{"code", "portal_disabled"}, {"portalId", portal.id}, {"portalName", portal.name}});
      }
      if (!has_web_host(portal.fallback_url)) {
        issues.push_back({{"code", "fallback_url_missing"},
                          {"portalId", portal.id},
                          {"portalName", portal.name}});
      }
    }
    const bool enabled = stored_settings.has_value() && portal.enabled;
    auto item = entry("scrape_jobs_" + portal.id, portal.name, "scrape", issues.empty(), issues,
                      enabled);
    item["target"] = "jobs_" + portal.id;
    item["portalId"] = portal.id;
    capabilities.push_back(std::move(item));
  }

  std::size_t configured = 0;
  std::size_t live = 0;
  for (const auto& item : capabilities) {
    configured += item["configured"].get<bool>() ? 1 : 0;
    live += item["liveUpdatesAvailable"].get<bool>() ? 1 : 0;
  }
  return {{"summary",
           {{"total", capabilities.size()}, {"configured", configured}, {"liveUpdatesAvailable", live}}},
          {"capabilities", std::move(capabilities)}};
}

}  // namespace korvane::server
