#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "jobs/job_posting.hpp"

namespace korvane::server {

// The listings a portal scrape reported (the runner's "postings") as job postings of that
// portal: ids stable across scrapes (the portal's own id, else the listing's URL), company and
// location falling back to the configured labels, listings without a title left out.
std::vector<JobPosting> postings_from_listings(const nlohmann::json& listings,
                                               const std::string& portal_id,
                                               const std::string& unknown_company,
                                               const std::string& unknown_location);

}  // namespace korvane::server
