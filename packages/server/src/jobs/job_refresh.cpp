#include "jobs/job_refresh.hpp"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "gamification/activity.hpp"
#include "jobs/job_classifier.hpp"
#include "jobs/job_record.hpp"
#include "jobs/job_store.hpp"
#include "jobs/job_taxonomy.hpp"
#include "storage/database.hpp"
#include "studios/studio_store.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Boards answer slowly more often than they fail; a few at a time keeps a refresh of many
// boards short without flooding any network.
constexpr std::size_t parallel_fetches = 4;
// Company boards have no page setting of their own; the result limit ends them sooner.
constexpr int company_board_max_pages = 10;

std::string replace_token(std::string url_template, const std::string& token) {
  for (auto at = url_template.find("{token}"); at != std::string::npos;
       at = url_template.find("{token}", at + token.size())) {
    url_template.replace(at, 7, token);
  }
  return url_template;
}

std::vector<SourceResult> fetch_all(const std::vector<SourceRequest>& sources,
                                    HttpFetcher& fetcher) {
  std::vector<SourceResult> results(sources.size());
  std::atomic<std::size_t> next{0};
  const auto worker = [&] {
    for (std::size_t i = next++; i < sources.size(); i = next++) {
      results[i] = fetch_source(sources[i], fetcher);
    }
  };
  std::vector<std::jthread> workers;
  for (std::size_t n = 0; n < std::min(parallel_fetches, sources.size()); ++n) {
    workers.emplace_back(worker);
  }
  workers.clear();  // joins
  return results;
}

std::string describe(const SourceRequest& source) {
  return source.type + " board '" + source.token + "'";
}

}  // namespace

std::vector<SourceRequest> plan_sources(const JobProviderSettings& settings) {
  std::vector<SourceRequest> sources;
  const auto base = [&](std::string type, std::string token, std::string company) {
    SourceRequest request;
    request.type = std::move(type);
    request.token = std::move(token);
    request.company = std::move(company);
    request.timeout = settings.timeout;
    request.unknown_location = settings.unknown_location;
    request.unknown_company = settings.unknown_company;
    return request;
  };
  for (const auto& board : settings.greenhouse_boards) {
    auto request = base("greenhouse", board.board, board.company);
    request.url = settings.greenhouse_base + "/v1/boards/" + board.board + "/jobs?content=true";
    // Greenhouse and Lever are bounded by their own page settings; the result limit is the
    // company boards'.
    request.max_pages = settings.greenhouse_max_pages;
    sources.push_back(std::move(request));
  }
  for (const auto& company : settings.lever_companies) {
    auto request = base("lever", company.slug, company.company);
    request.url = settings.lever_base + "/" + company.slug + "?mode=json";
    request.max_pages = settings.lever_max_pages;
    sources.push_back(std::move(request));
  }
  for (const auto& board : settings.company_boards) {
    auto request = base(board.type, board.token, board.name);
    const auto found = settings.templates.find(board.type);
    request.url =
        replace_token(found == settings.templates.end() ? "" : found->second, board.token);
    request.max_pages = company_board_max_pages;
    request.result_limit = settings.company_board_limit;
    sources.push_back(std::move(request));
  }
  return sources;
}

Result<json> JobRefresher::refresh(const json& stored_settings, SystemTime now,
                                   const std::function<json()>& portals) {
  std::unique_lock lock(running_, std::try_to_lock);
  if (!lock.owns_lock()) return fail(Status::conflict("A job refresh is already running"));

  const auto settings = job_provider_settings(stored_settings);
  const auto taxonomy = job_taxonomy_from_settings(stored_settings);
  const auto sources = plan_sources(settings);
  // A token that would change what its URL means is refused by fetch_source before any
  // request is made.
  const auto results = fetch_all(sources, fetcher_);
  const json portal_report = portals ? portals() : json::array();
  if (sources.empty() && portal_report.empty()) {
    return json{{"sources", json::array()},
                {"fetched", 0},
                {"inserted", 0},
                {"updated", 0},
                {"unchanged", 0},
                {"duplicates", 0},
                {"studiosCreated", 0},
                {"message",
                 "No job sources are configured: add Greenhouse boards, Lever companies, company "
                 "boards or gaming portals under Settings → Job intelligence."}};
  }

  json report = json::array();
  std::vector<StoredJob> jobs;
  std::set<std::string> ids;
  std::set<std::string> hashes;
  int batch_duplicates = 0;
  std::size_t answered = 0;
  std::string failures;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const auto& source = sources[i];
    const auto& result = results[i];
    json entry{{"type", source.type},
               {"token", source.token},
               {"company", source.company},
               {"fetched", result.postings.size()},
               {"pages", result.pages}};
    if (result.error) {
      entry["status"] = result.postings.empty() ? "error" : "partial";
      entry["error"] = describe(source) + " " + *result.error;
      if (result.postings.empty()) {
        failures += (failures.empty() ? "" : "; ") + entry["error"].get<std::string>();
      }
    } else {
      entry["status"] = "ok";
    }
    if (!result.error || !result.postings.empty()) ++answered;
    report.push_back(std::move(entry));
    for (const auto& posting : result.postings) {
      auto job = stored_job(posting, classify_job(posting, taxonomy));
      // The same board configured twice gives the same ids; two boards listing one posting
      // give the same content. The first source in plan order keeps it.
      if (!ids.insert(job.id).second || !hashes.insert(job.content_hash).second) {
        ++batch_duplicates;
        continue;
      }
      jobs.push_back(std::move(job));
    }
  }
  std::size_t portal_fetched = 0;
  UpsertCounts portal_counts;
  int portal_studios = 0;
  for (const auto& entry : portal_report) {
    if (entry.value("status", "") != "error") ++answered;
    if (entry.contains("error")) {
      failures += (failures.empty() ? "" : "; ") + entry["company"].get<std::string>() + ": " +
                  entry["error"].get<std::string>();
    }
    portal_fetched += entry.value("fetched", std::size_t{0});
    portal_counts.inserted += entry.value("inserted", 0);
    portal_counts.updated += entry.value("updated", 0);
    portal_counts.unchanged += entry.value("unchanged", 0);
    portal_counts.duplicates += entry.value("duplicates", 0);
    portal_studios += entry.value("studiosCreated", 0);
    report.push_back(entry);
  }
  const std::size_t source_count = sources.size() + portal_report.size();
  if (answered == 0) return fail(Status::unavailable("No job source could be read: " + failures));

  return database_.write([&](Connection& connection) -> Result<json> {
    const auto timestamp = iso8601(now);
    auto counts = upsert_jobs(connection, jobs, timestamp);
    if (!counts) return fail(counts.error());
    auto studios = link_job_studios(connection, taxonomy, settings.unknown_company,
                                    settings.unknown_location, timestamp);
    if (!studios) return fail(studios.error());
    auto recorded = record_action(
        connection, {.action = actions::jobs_refreshed, .category = action_category::job_search},
        now);
    if (!recorded) return fail(recorded.error());
    std::size_t fetched = portal_fetched;
    for (const auto& result : results) fetched += result.postings.size();
    const int duplicates = counts->duplicates + batch_duplicates + portal_counts.duplicates;
    const int inserted = counts->inserted + portal_counts.inserted;
    const int updated = counts->updated + portal_counts.updated;
    return json{{"sources", report},
                {"fetched", fetched},
                {"inserted", inserted},
                {"updated", updated},
                {"unchanged", counts->unchanged + portal_counts.unchanged},
                {"duplicates", duplicates},
                {"studiosCreated", *studios + portal_studios},
                {"message", "Fetched " + std::to_string(fetched) + " jobs from " +
                                std::to_string(answered) + " of " + std::to_string(source_count) +
                                " sources: " + std::to_string(inserted) + " new, " +
                                std::to_string(updated) + " updated."}};
  });
}

}  // namespace korvane::server
