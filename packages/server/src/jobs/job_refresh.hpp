#pragma once

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/clock.hpp"
#include "core/http_client.hpp"
#include "core/status.hpp"
#include "jobs/job_provider_settings.hpp"
#include "jobs/sources/job_source.hpp"

namespace korvane::server {

class Database;

// The boards a refresh reads, in order: Greenhouse boards, Lever companies, then company
// boards by priority.
std::vector<SourceRequest> plan_sources(const JobProviderSettings& settings);

// POST /api/jobs/refresh: reads every configured board (a few at a time, each request
// bounded by the configured time-out), classifies the postings with the job taxonomy, drops
// postings whose content another board already delivered, upserts the rest in one
// transaction, links jobs to their company's studio and records jobs_refreshed.
class JobRefresher {
 public:
  JobRefresher(Database& database, HttpFetcher& fetcher) : database_(database), fetcher_(fetcher) {}

  // The answer lists each source with its status (ok, partial, error) and counts. A source
  // that fails is reported there and does not stop the others; only when every configured
  // source fails does the refresh fail (unavailable, naming them). conflict while another
  // refresh runs.
  // `portals`, when given, is called once the boards have been read (so the gaming portals,
  // scraped by runs of their own, are read meanwhile) and answers their entries for the
  // report (type "portal", with counts of what their runs already stored).
  Result<nlohmann::json> refresh(const nlohmann::json& stored_settings, SystemTime now,
                                 const std::function<nlohmann::json()>& portals = {});

 private:
  Database& database_;
  HttpFetcher& fetcher_;
  std::mutex running_;
};

}  // namespace korvane::server
