#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korvane::server {

class AiService;
class Database;
class SettingsService;

struct EnrichmentReport {
  int enriched = 0;
  std::string skipped;  // why no job was enriched, when none was
};

// Adds an AI enrichment to the jobs of `ids` that have none yet: a one-sentence summary of
// who the role suits and the interview focus areas, asked of the provider routed for
// scrapeEnrichment, a few jobs per request, at most `limit` jobs. Does nothing, saying why,
// when no AI provider is configured; a failing provider stops it without failing the scrape.
EnrichmentReport enrich_jobs(Database& database, AiService& ai, SettingsService& settings,
                             const std::vector<std::string>& ids, std::size_t limit,
                             const std::function<void(const std::string&)>& progress);

}  // namespace korvane::server
