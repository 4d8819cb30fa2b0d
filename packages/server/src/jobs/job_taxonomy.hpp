#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace korvane::server {

struct TaxonomyKeyword {
  std::string category;  // remote-location, hybrid-location, requirement, technology, genre,
                         // platform, role
  std::string label;
  std::vector<std::string> synonyms;
};

struct StudioRule {
  std::string studio_type;  // AAA, Indie, Mobile, VR/AR, Platform, Esports, Unknown
  std::string keyword;
};

// The keywords and studio rules that classify jobs, enabled entries only, in sort order.
struct JobTaxonomy {
  std::vector<TaxonomyKeyword> keywords;
  std::vector<StudioRule> studio_rules;
};

// The taxonomy every workspace starts with.
JobTaxonomy default_job_taxonomy();

// The taxonomy stored in the settings (`jobTaxonomy`), or the default one for each list that
// is not stored.
JobTaxonomy job_taxonomy_from_settings(const nlohmann::json& stored_settings);

}  // namespace korvane::server
