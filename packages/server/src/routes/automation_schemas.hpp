#pragma once

#include <nlohmann/json.hpp>

#include "http/router.hpp"

namespace korvane::server {

// The shapes of the automation and scraper API: AutomationRun, RunEvent, CapabilityAudit,
// ApplyPolicy, the three run requests and the scraper's status records, as schemas of the API
// document.
void add_automation_schemas(Router& router);

namespace automation_schema {

// The run requests; a schedule request adds runAt.
nlohmann::json job_apply_request(bool scheduled);
nlohmann::json email_request(bool scheduled);
nlohmann::json scrape_request(bool scheduled);
// What POST /api/automation/email-response answers.
nlohmann::json email_result();
nlohmann::json apply_policy();
// A studio directory or portal status of the scraper routes; with_created adds studiosCreated.
nlohmann::json studios_status(bool with_created);
nlohmann::json portal_status(bool with_created);
nlohmann::json overview();

}  // namespace automation_schema
}  // namespace korvane::server
