#pragma once

#include <nlohmann/json.hpp>

#include "core/status.hpp"

namespace korvane::server {

// What the audit checks outside the settings.
struct AutomationEnvironment {
  bool runner_available = false;   // the script runner is an executable file
  bool browser_available = false;  // the browser that job applications drive
};

// GET /api/automation/capabilities: one entry per automation the server can run — job apply,
// the studio scrape and a scrape per gaming portal — saying whether it is configured and what
// stands in the way (issues with a code, and the portal they concern), with a summary.
// `stored_settings` is the settings record as stored, or why it could not be read.
nlohmann::json capability_audit(const Result<nlohmann::json>& stored_settings,
                                const AutomationEnvironment& environment);

}  // namespace korvane::server
