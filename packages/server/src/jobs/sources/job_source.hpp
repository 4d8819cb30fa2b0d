#pragma once

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/http_client.hpp"
#include "jobs/job_posting.hpp"

namespace korvane::server {

// One board to read.
struct SourceRequest {
  std::string type;     // greenhouse, lever, recruitee, workable, ashby, smartrecruiters…
  std::string token;    // the board token, Lever slug or company id
  std::string company;  // the configured company name; empty when none is configured
  std::string url;      // the first page's URL, the token in place
  int max_pages = 1;
  // At most this many postings; company boards set it, Greenhouse and Lever keep to pages.
  std::size_t result_limit = std::numeric_limits<std::size_t>::max();
  std::chrono::milliseconds timeout{5000};
  std::string unknown_location = "Unknown location";
  std::string unknown_company = "Unknown company";
};

struct SourceResult {
  std::vector<JobPosting> postings;
  std::optional<std::string> error;  // one sentence; postings read before it are kept
  int pages = 0;                     // pages read
};

// Reads the board page by page, each request bounded by the time-out, until the board has no
// more, a page brings nothing new, `max_pages` pages were read or `result_limit` postings
// were collected. Never throws and never fails as a whole: a failure is the result's error.
SourceResult fetch_source(const SourceRequest& request, HttpFetcher& fetcher);

// Whether a board token can be put into a URL as it is: letters, digits, '.', '_' and '-'.
bool is_safe_token(std::string_view token);

}  // namespace korvane::server
