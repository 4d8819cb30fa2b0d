#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace korvane::server {

class RunScheduler;
class RunSupervisor;

// The jobs board's refresh reads the enabled gaming portals too: one scrape run per portal,
// started before the company boards are read and waited for after. Each portal becomes one
// entry of the refresh's sources (type "portal"), with the counts its run stored.
class PortalRefresh {
 public:
  PortalRefresh(RunScheduler& scheduler, RunSupervisor& runs) : scheduler_(scheduler), runs_(runs) {}

  struct Started {
    std::string run_id;
    std::string portal_id;
    std::string portal_name;
  };

  // Starts a scrape run for each enabled portal of the stored settings.
  std::vector<Started> start(const nlohmann::json& stored_settings);
  // Waits for the runs and reports them as refresh sources.
  nlohmann::json finish(const std::vector<Started>& started, std::chrono::milliseconds limit);

 private:
  RunScheduler& scheduler_;
  RunSupervisor& runs_;
};

}  // namespace korvane::server
