#include "scrapers/scrape_run_hooks.hpp"

#include <algorithm>

#include "automation/automation_settings.hpp"
#include "automation/run_requests.hpp"
#include "core/clock.hpp"
#include "core/file_util.hpp"
#include "core/text.hpp"
#include "gamification/activity.hpp"
#include "jobs/job_classifier.hpp"
#include "jobs/job_provider_settings.hpp"
#include "jobs/job_record.hpp"
#include "jobs/job_store.hpp"
#include "jobs/job_taxonomy.hpp"
#include "scrapers/gaming_portals.hpp"
#include "scrapers/job_enrichment.hpp"
#include "scrapers/portal_postings.hpp"
#include "settings/settings_service.hpp"
#include "storage/database.hpp"
#include "studios/studio_store.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Pages are read one at a time with a pause between them; a portal's list and its job pages
// take minutes, not hours.
constexpr auto portal_allowance = 300s;
constexpr std::size_t studios_per_scrape = 40;
constexpr std::size_t enrichment_limit = 20;

const json& jobs_member(const json& stored, const char* key) {
  static const json none;
  const json* node = &stored;
  for (const char* step : {"automationSettings", "jobProviders", key}) {
    if (!node->is_object() || !node->contains(step)) return none;
    node = &(*node)[step];
  }
  return *node;
}

int whole(const json& value, int fallback, int min, int max) {
  if (!value.is_number()) return fallback;
  return std::clamp(static_cast<int>(value.get<double>()), min, max);
}

Result<json> studios_with_websites(Connection& connection) {
  auto statement = connection.prepare(
      "SELECT id, name, json_extract(data, '$.website') FROM studios WHERE "
      "json_extract(data, '$.website') LIKE 'http%' ORDER BY updated_at LIMIT ?1");
  if (!statement) return fail(statement.error());
  statement->bind_all(static_cast<std::int64_t>(studios_per_scrape));
  json studios = json::array();
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    studios.push_back({{"id", statement->text(0)}, {"name", statement->text(1)}, {"website", statement->text(2)}});
  }
  return studios;
}

json errors_of(const json& result) {
  json errors = json::array();
  for (const auto& error : result.value("errors", json::array())) {
    if (error.is_string()) errors.push_back(truncate_utf8(error.get<std::string>(), 2000));
  }
  return errors;
}

}  // namespace

Result<RunPlan> ScrapeRunHooks::prepare(const RunInfo& run) {
  auto stored = services_.settings.stored_members();
  if (!stored) return fail(stored.error());
  const auto automation = automation_settings_from(*stored);
  RunPlan plan{.timeout = portal_allowance};
  plan.context["browser"] = {{"path", services_.browser.string()}, {"headless", automation.headless}};
  plan.context["requestTimeoutMs"] =
      std::max(10000, whole(jobs_member(*stored, "providerTimeoutMs"), 5000, 100, 60000));
  const auto target = run.input.value("target", std::string());
  if (target == "studios") {
    auto studios = services_.database.read(studios_with_websites);
    if (!studios) return fail(studios.error());
    plan.context["studios"] = std::move(*studios);
    return plan;
  }
  const auto portal_id = portal_of_target(target);
  if (!portal_id) return fail(Status::invalid("Unknown scrape target " + target));
  const auto portals = gaming_portals_from(*stored);
  const auto portal = std::ranges::find(portals, *portal_id, &GamingPortal::id);
  if (portal == portals.end()) return fail(Status::invalid("Unknown gaming portal " + *portal_id));
  if (!portal->enabled) {
    return fail(Status::invalid("Enable " + portal->name + " in job provider settings to scrape it"));
  }
  plan.context["portal"] = {{"id", portal->id}, {"name", portal->name}, {"fallbackUrl", portal->fallback_url}};
  plan.context["resultLimit"] = whole(jobs_member(*stored, "gamingBoardResultLimit"), 50, 1, 200);
  if (services_.scraper_dir) {
    const auto file = *services_.scraper_dir / (portal->id + ".json");
    if (auto text = read_file(file)) {
      auto rules = json::parse(*text, nullptr, false);
      if (!rules.is_object()) {
        return fail(Status::invalid("The extraction rules " + file.string() + " are not a JSON object"));
      }
      plan.context["rules"] = std::move(rules);
    }
  }
  return plan;
}

Result<json> ScrapeRunHooks::serve(const RunInfo&, const ServiceRequest& request) {
  return fail(Status::invalid("Scrape runs offer no service " + request.service));
}

Result<json> ScrapeRunHooks::complete(const RunInfo& run, json result, const ProgressSink& progress) {
  if (result.value("target", std::string()) == "studios") return store_studios(std::move(result), progress);
  return store_jobs(run, std::move(result), progress);
}

Result<json> ScrapeRunHooks::store_jobs(const RunInfo& run, json result, const ProgressSink& progress) {
  auto stored = services_.settings.stored_members();
  if (!stored) return fail(stored.error());
  const auto settings = job_provider_settings(*stored);
  const auto taxonomy = job_taxonomy_from_settings(*stored);
  const auto portal = result.value("portal", std::string());
  const auto postings = postings_from_listings(result.value("postings", json::array()), portal,
                                               settings.unknown_company, settings.unknown_location);
  progress({.action = "scrape.store",
            .message = "Storing " + std::to_string(postings.size()) + " jobs in the catalogue"});
  std::vector<StoredJob> jobs;
  std::vector<std::string> ids;
  for (const auto& posting : postings) {
    jobs.push_back(stored_job(posting, classify_job(posting, taxonomy)));
    ids.push_back(posting.id);
  }
  auto counts = services_.database.write([&](Connection& connection) -> Result<json> {
    const auto now = std::chrono::system_clock::now();
    auto upserted = upsert_jobs(connection, jobs, iso8601(now));
    if (!upserted) return fail(upserted.error());
    auto studios = link_job_studios(connection, taxonomy, settings.unknown_company,
                                    settings.unknown_location, iso8601(now));
    if (!studios) return fail(studios.error());
    if (!jobs.empty()) {
      auto recorded = record_action(
          connection,
          {.action = actions::jobs_refreshed, .category = action_category::job_search, .subject = run.id},
          now);
      if (!recorded) return fail(recorded.error());
    }
    return json{{"inserted", upserted->inserted},
                {"updated", upserted->updated},
                {"unchanged", upserted->unchanged},
                {"duplicates", upserted->duplicates},
                {"upserted", upserted->inserted + upserted->updated},
                {"studiosCreated", *studios}};
  });
  if (!counts) return fail(counts.error());
  const auto enrichment = enrich_jobs(services_.database, services_.ai, services_.settings, ids,
                                      enrichment_limit, [&](const std::string& message) {
                                        progress({.action = "scrape.enrich", .message = message});
                                      });
  json summary = *counts;
  summary["success"] = result.value("success", false);
  summary["target"] = result.value("target", json());
  summary["portal"] = portal;
  summary["method"] = result.value("method", json());
  summary["pages"] = result.value("pages", 0);
  summary["scraped"] = postings.size();
  summary["enriched"] = enrichment.enriched;
  if (!enrichment.skipped.empty()) summary["enrichmentSkipped"] = enrichment.skipped;
  summary["errors"] = errors_of(result);
  summary["steps"] = result.value("steps", json::array());
  if (result.contains("error")) summary["error"] = result["error"];
  return summary;
}

Result<json> ScrapeRunHooks::store_studios(json result, const ProgressSink& progress) {
  auto stored = services_.settings.stored_members();
  if (!stored) return fail(stored.error());
  const auto settings = job_provider_settings(*stored);
  const auto taxonomy = job_taxonomy_from_settings(*stored);
  const auto profiles = result.value("profiles", json::array());
  progress({.action = "scrape.store",
            .message = "Updating " + std::to_string(profiles.size()) + " studio profiles"});
  auto counts = services_.database.write([&](Connection& connection) -> Result<json> {
    const auto now = iso8601(std::chrono::system_clock::now());
    int updated = 0;
    for (const auto& profile : profiles) {
      if (!profile.is_object() || !profile.value("id", json()).is_string()) continue;
      // What the site says fills what the directory lacks; nothing the user wrote is replaced.
      json found = json::object();
      for (const char* key : {"description", "logo", "founded", "size"}) {
        const auto value = profile.value(key, json());
        if (value.is_string() && !trim(value.get<std::string>()).empty()) {
          found[key] = truncate_utf8(trim(value.get<std::string>()), 4000);
        }
      }
      if (profile.contains("profiles") && profile["profiles"].is_array()) found["profiles"] = profile["profiles"];
      const auto location = profile.value("location", json());
      auto update = connection.prepare(
          "UPDATE studios SET location = CASE WHEN location = '' AND ?3 IS NOT NULL THEN ?3 "
          "ELSE location END, data = json_patch(json(?2), data), updated_at = ?4 WHERE id = ?1");
      if (!update) return fail(update.error());
      const std::optional<std::string> place =
          location.is_string() && !trim(location.get<std::string>()).empty()
              ? std::optional(truncate_utf8(trim(location.get<std::string>()), 200))
              : std::nullopt;
      if (auto done = update->bind_all(profile["id"].get<std::string>(), found.dump(), place, now).run();
          !done) {
        return fail(done.error());
      }
      updated += static_cast<int>(connection.changes());
    }
    auto created = link_job_studios(connection, taxonomy, settings.unknown_company,
                                    settings.unknown_location, now);
    if (!created) return fail(created.error());
    return json{{"upserted", updated}, {"studiosCreated", *created}};
  });
  if (!counts) return fail(counts.error());
  json summary = *counts;
  summary["success"] = result.value("success", false);
  summary["target"] = "studios";
  summary["visited"] = result.value("visited", 0);
  summary["scraped"] = result.value("scraped", 0);
  summary["errors"] = errors_of(result);
  summary["steps"] = result.value("steps", json::array());
  if (result.contains("error")) summary["error"] = result["error"];
  return summary;
}

}  // namespace korvane::server
