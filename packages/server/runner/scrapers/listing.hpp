#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace korvane::runner {

// One job as a portal lists it, whatever the way it was read (feed, JSON-LD, rules). Texts
// are plain; URLs absolute. The server turns these into catalogue jobs.
struct Listing {
  std::string title;
  std::string company;
  std::string location;
  std::string description;
  std::string url;
  std::string application_url;
  std::string posted_date;  // ISO-8601 when known
  std::optional<bool> remote;
  std::string employment_type;
  nlohmann::json salary;  // { min, max, currency, frequency } or null
  std::vector<std::string> tags;
  std::string external_id;  // the portal's own id, else empty

  nlohmann::json to_json() const;
  // Fills what this listing lacks from `other` (the job page read after the list).
  void complete_from(const Listing& other);
};

}  // namespace korvane::runner
