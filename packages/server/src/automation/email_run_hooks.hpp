#pragma once

#include "ai/chat_types.hpp"
#include "automation/automation_services.hpp"
#include "automation/run_hooks.hpp"

namespace korvane::server {

// E-mail runs: the reply is drafted by the AI (purpose emailResponse, in the run's tone) at the
// runner's request; delivery gets the SMTP transport of the settings, password included, in
// the run's context only.
class EmailRunHooks : public RunHooks {
 public:
  explicit EmailRunHooks(AutomationServices& services) : services_(services) {}
  Result<RunPlan> prepare(const RunInfo& run) override;
  Result<nlohmann::json> serve(const RunInfo& run, const ServiceRequest& request) override;
  Result<nlohmann::json> complete(const RunInfo& run, nlohmann::json result,
                                  const ProgressSink& progress) override;

 private:
  AutomationServices& services_;
};

// The chat request that drafts a reply to the e-mail of a run's input, with what the profile
// tells about the user (name and role, for the signature and context).
ChatRequest email_reply_request(const nlohmann::json& input, const nlohmann::json& profile);

// The reply as it goes out: without a subject line, code fences or surrounding quotes the
// model may have added.
std::string clean_reply(std::string_view reply);

}  // namespace korvane::server
