#pragma once

#include <nlohmann/json.hpp>

#include "ai/chat_types.hpp"
#include "automation/automation_services.hpp"
#include "automation/run_hooks.hpp"

namespace korvane::server {

// Job-apply runs. Before: the safeguards again (the run may have waited since it was asked
// for), the applicant's facts from the profile and the chosen resume, the resume PDF and the
// cover letter written into the run's folder, the browser and the apply policy in the
// context. During: the AI maps the questions the facts do not answer (purpose
// automationFieldMapping), answering only from the facts. After: a submitted application is
// recorded in the jobs pipeline.
class JobApplyRunHooks : public RunHooks {
 public:
  explicit JobApplyRunHooks(AutomationServices& services) : services_(services) {}
  Result<RunPlan> prepare(const RunInfo& run) override;
  Result<nlohmann::json> serve(const RunInfo& run, const ServiceRequest& request) override;
  Result<nlohmann::json> complete(const RunInfo& run, nlohmann::json result,
                                  const ProgressSink& progress) override;

 private:
  Result<nlohmann::json> applicant(const RunInfo& run);
  AutomationServices& services_;
};

// What the profile and the resume say about the applicant, by fact name (firstName, lastName,
// fullName, email, phone, location, linkedin, github, website, currentCompany, currentTitle,
// yearsExperience, summary). The resume's contact details come first: it is the document sent.
nlohmann::json applicant_facts(const nlohmann::json& profile, const nlohmann::json& resume);

// The request that asks the AI to answer form questions from the facts alone.
ChatRequest field_mapping_request(const nlohmann::json& questions, const nlohmann::json& facts,
                                  const nlohmann::json& posting);

// The AI's answers kept: only for questions asked, text only, and for choices only one of the
// choices offered (matched without case); everything else dropped — a dropped answer leaves
// the field empty for the user.
nlohmann::json checked_answers(const nlohmann::json& reply, const nlohmann::json& questions);

}  // namespace korvane::server
