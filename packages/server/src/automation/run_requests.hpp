#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "automation/run_supervisor.hpp"
#include "core/clock.hpp"
#include "core/status.hpp"

namespace korvane::server {

// The scrape targets: the studio directory and the six gaming job portals.
inline constexpr std::array<std::string_view, 7> scrape_targets{
    "studios",          "jobs_hitmarker",       "jobs_grackle",      "jobs_workwithindies",
    "jobs_remotegamejobs", "jobs_gamesjobsdirect", "jobs_pocketgamer"};

// The portal id of a job target ("jobs_hitmarker" → "hitmarker"); nothing for studios.
std::optional<std::string> portal_of_target(std::string_view target);

// A run request as the client sends it, checked, ready to record. A schedule request also
// carries `runAt`, which must lie in the future (`now`).
struct RunRequestBody {
  RunStart start;
  std::optional<SystemTime> run_at;
};

// { jobUrl, resumeId, coverLetterId?, jobId? }: an http(s) job posting URL, trimmed texts.
Result<RunRequestBody> job_apply_request(const nlohmann::json& body, bool scheduled,
                                         SystemTime now);
// { subject, message, tone?, sender?, recipientEmail?, deliverAfterGeneration? }
Result<RunRequestBody> email_request(const nlohmann::json& body, bool scheduled, SystemTime now);
// { target }
Result<RunRequestBody> scrape_request(const nlohmann::json& body, bool scheduled, SystemTime now);

// Whether the text is an absolute http or https URL with a host.
bool has_web_host(std::string_view text);
// The host of an http(s) URL in lower case, without port and "www."; empty when none.
std::string url_host(std::string_view url);

}  // namespace korvane::server
