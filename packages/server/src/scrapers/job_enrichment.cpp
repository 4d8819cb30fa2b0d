#include "scrapers/job_enrichment.hpp"

#include <nlohmann/json.hpp>

#include "ai/ai_service.hpp"
#include "ai/json_reply.hpp"
#include "core/clock.hpp"
#include "core/text.hpp"
#include "settings/settings_service.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::size_t jobs_per_request = 5;

// A cloud provider needs its key (route checks it); the local one needs a model or an
// endpoint the user set, or nobody asked for AI at all.
bool ai_configured(SettingsService& settings, AiService& ai) {
  auto access = ai.route("scrapeEnrichment");
  if (!access) return false;
  if (access->provider != "local") return true;
  auto kept = settings.record();
  if (!kept) return false;
  const auto& record = (*kept)->value;
  const auto set = [&](const char* key) {
    return record.contains(key) && record[key].is_string() &&
           !trim(record[key].get<std::string>()).empty();
  };
  return set("localModelName") || set("localModelEndpoint");
}

Result<std::vector<json>> jobs_without_enrichment(Connection& connection,
                                                  const std::vector<std::string>& ids,
                                                  std::size_t limit) {
  std::vector<json> jobs;
  for (const auto& id : ids) {
    if (jobs.size() >= limit) break;
    // Taken from the connection's cache each time: a statement handle resets when it goes.
    auto statement = connection.prepare(
        "SELECT id, title, company, location, "
        "substr(json_extract(data, '$.description'), 1, 1500) FROM jobs WHERE id = ?1 AND "
        "json_type(data, '$.enrichment') IS NULL");
    if (!statement) return fail(statement.error());
    auto row = statement->bind_all(id).step();
    if (!row) return fail(row.error());
    if (*row) {
      jobs.push_back({{"id", statement->text(0)},
                      {"title", statement->text(1)},
                      {"company", statement->text(2)},
                      {"location", statement->text(3)},
                      {"description", statement->is_null(4) ? "" : statement->text(4)}});
    }
  }
  return jobs;
}

ChatRequest enrichment_request(const std::vector<json>& jobs) {
  ChatRequest request;
  request.temperature = 0.2;
  request.max_tokens = 1500;
  request.messages.push_back(
      {"system",
       "You help a job seeker in the game industry prepare for interviews. For each job, write "
       "a one-sentence summary of the candidate the role suits (the persona), and two to four "
       "short items each of hiring signals, interview focus areas and pitch angles for the "
       "candidate, using only what the posting says. Answer with JSON only: "
       "{\"jobs\":[{\"id\":\"…\",\"summary\":\"…\",\"hiringSignals\":[\"…\"],"
       "\"interviewFocusAreas\":[\"…\"],\"candidatePitchAngles\":[\"…\"]}]}."});
  request.messages.push_back({"user", json{{"jobs", jobs}}.dump()});
  return request;
}

}  // namespace

EnrichmentReport enrich_jobs(Database& database, AiService& ai, SettingsService& settings,
                             const std::vector<std::string>& ids, std::size_t limit,
                             const std::function<void(const std::string&)>& progress) {
  EnrichmentReport report;
  if (!ai_configured(settings, ai)) {
    report.skipped = "No AI provider is configured for scrapeEnrichment";
    return report;
  }
  auto jobs = database.read(
      [&](Connection& connection) { return jobs_without_enrichment(connection, ids, limit); });
  if (!jobs) {
    report.skipped = jobs.error().message();
    return report;
  }
  for (std::size_t start = 0; start < jobs->size(); start += jobs_per_request) {
    const std::vector<json> batch(jobs->begin() + static_cast<std::ptrdiff_t>(start),
                                  jobs->begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(jobs->size(), start + jobs_per_request)));
    progress("Enriching " + std::to_string(batch.size()) + " new job(s) with the AI");
    auto reply = ai.complete("scrapeEnrichment", enrichment_request(batch));
    if (!reply) {
      if (report.enriched == 0) report.skipped = reply.error().message();
      break;
    }
    const auto answer = json_object_in_reply(reply->text);
    if (!answer || !answer->contains("jobs") || !(*answer)["jobs"].is_array()) continue;
    auto stored = database.write([&](Connection& connection) -> Result<int> {
      int count = 0;
      for (const auto& item : (*answer)["jobs"]) {
        if (!item.is_object() || !item.value("id", json()).is_string()) continue;
        const auto id = item["id"].get<std::string>();
        if (std::ranges::none_of(batch, [&](const json& job) { return job["id"] == id; })) continue;
        const auto summary = item.value("summary", json());
        if (!summary.is_string() || trim(summary.get<std::string>()).empty()) continue;
        const auto short_list = [&](const char* key) {
          json list = json::array();
          const auto found = item.find(key);
          if (found == item.end() || !found->is_array()) return list;
          for (const auto& entry : *found) {
            if (entry.is_string() && !trim(entry.get<std::string>()).empty() && list.size() < 4) {
              list.push_back(truncate_utf8(trim(entry.get<std::string>()), 120));
            }
          }
          return list;
        };
        const json enrichment{{"summary", truncate_utf8(trim(summary.get<std::string>()), 400)},
                              {"hiringSignals", short_list("hiringSignals")},
                              {"interviewFocusAreas", short_list("interviewFocusAreas")},
                              {"candidatePitchAngles", short_list("candidatePitchAngles")},
                              {"provider", reply->provider},
                              {"model", reply->model},
                              {"updatedAt", now_iso8601()}};
        auto update = connection.prepare(
            "UPDATE jobs SET data = json_set(data, '$.enrichment', json(?2)) WHERE id = ?1 AND "
            "json_type(data, '$.enrichment') IS NULL");
        if (!update) return fail(update.error());
        if (auto done = update->bind_all(id, enrichment.dump()).run(); !done) return fail(done.error());
        count += static_cast<int>(connection.changes());
      }
      return count;
    });
    if (stored) report.enriched += *stored;
  }
  return report;
}

}  // namespace korvane::server
