#pragma once

#include "automation/automation_services.hpp"
#include "automation/run_hooks.hpp"

namespace korvane::server {

// Scrape runs. Before: the portal's settings and extraction rules (or the studios with a web
// site) go into the run's context. After: the runner's listings become catalogue jobs —
// classified, de-duplicated against the catalogue, their companies made studios, the new ones
// enriched by the AI when a provider is configured — and studio profiles fill the directory.
// The stored result is a summary (counts, errors), not the listings.
class ScrapeRunHooks : public RunHooks {
 public:
  explicit ScrapeRunHooks(AutomationServices& services) : services_(services) {}
  Result<RunPlan> prepare(const RunInfo& run) override;
  Result<nlohmann::json> serve(const RunInfo& run, const ServiceRequest& request) override;
  Result<nlohmann::json> complete(const RunInfo& run, nlohmann::json result,
                                  const ProgressSink& progress) override;

 private:
  Result<nlohmann::json> store_jobs(const RunInfo& run, nlohmann::json result,
                                    const ProgressSink& progress);
  Result<nlohmann::json> store_studios(nlohmann::json result, const ProgressSink& progress);

  AutomationServices& services_;
};

}  // namespace korvane::server
