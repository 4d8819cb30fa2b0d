#pragma once

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/status.hpp"
#include "scrapers/html_document.hpp"
#include "scrapers/listing.hpp"

namespace korvane::runner {

// Where one field of a listing is read: an XPath (relative to the listing's element) compiled
// from the rule's "css" or "xpath", then the node's text or the named attribute.
struct FieldRule {
  std::string xpath;      // empty: the listing's element itself
  std::string attribute;  // empty: the text
};

// How a portal's jobs are read when it offers neither a feed nor JSON-LD — kept as data in
// KOR_SCRAPER_DIR/<portal>.json so a change of markup is a data fix:
// {
//   "listUrl": "…",            the page listing the jobs (default: the portal's fallback URL)
//   "feedUrl": "…",            a feed to read instead, when the portal has one
//   "render": "browser",       the list is built by scripts: load it in Chromium first
//   "waitFor": "css",          (browser) wait until this appears
//   "items": {"css": "…"} | {"xpath": "…"},
//   "fields": {"title": {"css": "…", "attr": "…"}, "url": …, "company": …, "location": …,
//              "postedDate": …, "description": …, "employmentType": …, "tags": …},
//   "nextPage": {"css": "a[rel=next]", "attr": "href"},
//   "maxPages": 3, "followDetails": true, "maxDetails": 20, "delayMs": 1500
// }
struct ExtractionRules {
  std::string list_url;
  std::string feed_url;
  bool browser = false;
  std::string wait_for;  // a CSS selector, for the browser
  std::optional<std::string> items;  // XPath of one listing's element
  std::map<std::string, FieldRule> fields;
  std::optional<FieldRule> next_page;
  int max_pages = 3;
  bool follow_details = true;
  int max_details = 20;
  std::chrono::milliseconds delay{1500};
};

// Reads and checks a rules document; an error names the member that is wrong.
server::Result<ExtractionRules> parse_extraction_rules(const nlohmann::json& document);

// The listings the rules find on one page; their URLs made absolute.
std::vector<Listing> extract_listings(const Document& page, const ExtractionRules& rules);

// The next page of the list by the rules, when there is one.
std::string next_page_url(const Document& page, const ExtractionRules& rules);

}  // namespace korvane::runner
