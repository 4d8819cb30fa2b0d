#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "browser/browser.hpp"
#include "scrapers/extraction_rules.hpp"
#include "scrapers/listing.hpp"
#include "scrapers/polite_fetcher.hpp"

namespace korvane::runner {

struct PortalTarget {
  std::string id;
  std::string name;
  std::string fallback_url;
  std::optional<ExtractionRules> rules;
  std::size_t result_limit = 50;
};

struct PortalReport {
  std::vector<Listing> listings;
  std::vector<std::string> errors;
  std::string method;  // feed, json-ld, rules; "browser+" when the list was rendered first
  int pages = 0;
};

// Opens pages in the browser for lists that scripts build; launched on first use.
using BrowserSource = std::function<server::Result<std::string>(const std::string& url,
                                                                const std::string& wait_for)>;

// Reads one portal: an explicit or announced feed first, then the JSON-LD job postings of the
// list page, then the extraction rules page by page; listings that lack a description or a
// company are completed from their own page's JSON-LD (within the rules' detail budget).
// `progress` hears a sentence per page.
PortalReport scrape_portal(const PortalTarget& portal, PoliteFetcher& fetcher,
                           const BrowserSource& browser,
                           const std::function<void(const std::string&)>& progress);

}  // namespace korvane::runner
