#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.hpp"
#include "jobs/job_posting.hpp"
#include "jobs/sources/job_source.hpp"

namespace korvane::server {

// One request of a listing: a GET, or a POST of `body` when it is set.
struct PageCall {
  std::string url;
  std::optional<std::string> body;
};

// What one answer of a board holds.
struct BoardPage {
  std::vector<JobPosting> postings;
  std::optional<std::size_t> total;  // how many the board says it has, when it says
  bool more = false;                 // whether asking for the next page can bring more
  std::optional<std::string> next;   // the board's own cursor for the next page
};

// How one applicant-tracking system's public board is asked and read.
struct AtsAdapter {
  // The call for page `index` (0 is the first); `previous` is the page before it (null for
  // the first). Nothing when the listing ends there.
  std::optional<PageCall> (*call)(const SourceRequest& request, int index,
                                  const BoardPage* previous);
  // The postings of one answer; invalid when the answer is not shaped like this board's.
  Result<BoardPage> (*parse)(const nlohmann::json& answer, const SourceRequest& request);
};

extern const AtsAdapter greenhouse_adapter;
extern const AtsAdapter lever_adapter;
extern const AtsAdapter recruitee_adapter;
extern const AtsAdapter workable_adapter;
extern const AtsAdapter ashby_adapter;
extern const AtsAdapter smartrecruiters_adapter;
extern const AtsAdapter teamtailor_adapter;
extern const AtsAdapter workday_adapter;

// The adapter of a board type; null for an unknown type.
const AtsAdapter* ats_adapter(std::string_view type);

}  // namespace korvane::server
