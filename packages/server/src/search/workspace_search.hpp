#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

struct SearchHit {
  std::string type;  // jobs, studios, skills, resumes, cover-letters, portfolio-projects,
                     // interview-sessions, automation-runs
  std::string id;
  std::string title;
  std::string subtitle;
  std::string snippet;
  double relevance = 0;  // higher is better
  bool archived = false;  // a job that left the job list (no source lists it any more)
};

struct Suggestion {
  std::string text;
  std::string type;
};

// The FTS5 query for what a user typed: each word quoted, so operators and quotes in the
// input are plain text, and matched as a prefix. Nothing when the text holds no word.
std::optional<std::string> full_text_query(std::string_view text);

// Ranked hits across the workspace (BM25, a title match weighing most). An empty list when
// nothing matches.
Result<std::vector<SearchHit>> search_workspace(Connection& connection, std::string_view text,
                                                int limit);

// Distinct titles that start with the typed words, best first.
Result<std::vector<Suggestion>> autocomplete_titles(Connection& connection, std::string_view prefix,
                                                    int limit);

}  // namespace korvane::server
