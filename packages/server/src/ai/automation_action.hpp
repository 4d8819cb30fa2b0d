#pragma once

#include <nlohmann/json.hpp>

#include "core/status.hpp"

namespace korvane::server {

class Database;
class RunScheduler;

// POST /api/ai/automation-action: the client hands back the job-apply marker of a chat reply
// ({ action: "job_apply", jobUrl, resumeId, coverLetterId?, jobId? }) to start an automated
// application. The fields are checked again here, since anyone with the key can call this:
// a web address, a resume of this workspace, and the job and cover letter when named; then the
// job-apply safeguards. Answers { runId, status, run } with the queued run; conflict when a
// safeguard refuses or too many runs wait.
Result<nlohmann::json> start_automation_action(Database& database, RunScheduler& scheduler,
                                               const nlohmann::json& body);

}  // namespace korvane::server
