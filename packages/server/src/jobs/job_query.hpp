#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

// Filters of GET /api/jobs. Every one is optional; "all" counts as not set, as the board's
// own selects send it. Texts match case-insensitively as substrings.
struct JobQuery {
  std::optional<std::string> search;  // title, company or description
  std::optional<std::string> location;
  std::optional<bool> remote;
  std::optional<std::string> experience_level;
  std::optional<std::string> studio_type;
  std::optional<std::string> platform;
  std::optional<std::string> genre;
  std::optional<std::string> source;
  std::optional<std::int64_t> limit;
  std::int64_t offset = 0;

  // True when nothing narrows the list: the answer is the whole catalogue.
  bool whole_catalogue() const {
    return !search && !location && !remote && !experience_level && !studio_type && !platform &&
           !genre && !source && !limit && offset == 0;
  }
};

// Reads the query string's pairs; unknown names are ignored, bad values refused by name
// ("remote must be true or false").
Result<JobQuery> parse_job_query(const std::vector<std::pair<std::string, std::string>>& query);

}  // namespace korvane::server
