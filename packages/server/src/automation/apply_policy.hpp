#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

// What protects the user from automated applications going wrong: applications stop for
// review before the final submit unless submitting is switched on, at most `daily_cap` are
// started per day, and companies on the do-not-apply list are never applied to.
struct ApplyPolicy {
  bool submit_applications = false;
  int daily_cap = 10;
  std::vector<std::string> do_not_apply;  // company names or web domains
};

inline constexpr int max_daily_cap = 50;

// GET/PUT /api/automation/apply-policy: { submitApplications, dailyCap, doNotApply }.
Result<nlohmann::json> validate_apply_policy(const nlohmann::json& body);
ApplyPolicy apply_policy_from(const nlohmann::json& stored);
nlohmann::json apply_policy_answer(const ApplyPolicy& policy);

Result<ApplyPolicy> load_apply_policy(Connection& connection);

// The list entry that blocks a company or a posting's host: names compare without case,
// spaces, punctuation and legal suffixes ("Acme Games, Inc." = "acme games"); an entry with a
// dot is a domain and blocks that host and its subdomains. Empty when nothing blocks.
std::string blocking_entry(const ApplyPolicy& policy, std::string_view company,
                           std::string_view host);

}  // namespace korvane::server
