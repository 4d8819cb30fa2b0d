#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace korvane::server {

// One job as a source delivers it, before classification. Texts are plain (HTML removed).
struct JobPosting {
  std::string id;      // stable across refreshes: source, board and the source's own id
  std::string source;  // greenhouse, lever, recruitee, workable, ashby, smartrecruiters…
  std::string title;
  std::string company;
  std::string location;
  std::string description;
  std::optional<std::string> url;
  std::optional<std::string> application_url;
  std::optional<std::string> posted_date;  // ISO-8601, when the source dates it
  std::optional<bool> remote;              // when the source says so
  std::optional<bool> hybrid;
  std::optional<std::string> employment_type;   // the source's own wording
  std::optional<std::string> experience_label;  // the source's own wording
  std::vector<std::string> requirements;        // bullet points, when the source lists them
  std::vector<std::string> tags;                // departments, teams
  std::optional<nlohmann::json> salary;         // { min, max, currency?, frequency? }
};

}  // namespace korvane::server
