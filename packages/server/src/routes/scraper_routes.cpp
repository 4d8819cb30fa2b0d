/*
 * Answers the state of the studio directory and the gaming portals, and links stored jobs to
 * studios on request. Each status is built from the stored settings members, SQL counts and the
 * newest matching row of automation_runs. The POST handlers prepare everything that comes from the
 * settings first, then link and read the status back inside one database.write callback, so the
 * answer includes what the linking changed. The entry builders take a Connection instead of the
 * Database, which lets the same code run inside both read and write callbacks.
 */
#include <chrono>

#include "jobs/job_provider_settings.hpp"
#include "jobs/job_taxonomy.hpp"
#include "routes/automation_schemas.hpp"
#include "routes/routes.hpp"
#include "scrapers/gaming_portals.hpp"
#include "settings/settings_service.hpp"
#include "storage/database.hpp"
#include "studios/studio_store.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Fixes the tag so that the routes below land in one group of the API document; the strings are
// taken by value and moved along.
RouteDoc scraper_doc(std::string summary, std::string operation_id, std::string description) {
  return documented("Scraper", std::move(summary), std::move(operation_id), std::move(description));
}

// The last scrape run of a target, or null.
Result<json> last_run(Connection& connection, const std::string& target) {
  // The newest row by created_at wins whatever its status, so a failed or unfinished run hides an
  // earlier finished one. A run without completed_at reports updated_at instead, which gives it a
  // time to show as well.
  auto statement = connection.prepare(
      "SELECT id, status, coalesce(completed_at, updated_at), output FROM automation_runs "
      "WHERE type = 'scrape' AND json_extract(input, '$.target') = ?1 "
      "ORDER BY created_at DESC LIMIT 1");
  if (!statement) return fail(statement.error());
  statement->bind_all(target);
  auto row = statement->step();
  if (!row) return fail(row.error());
  // No row is an ordinary outcome, not an error: a target without a scrape run yields JSON null,
  // which the callers put under lastRun.
  if (!*row) return json(nullptr);
  json run{{"id", statement->text(0)}, {"status", statement->text(1)}, {"at", statement->text(2)}};
  if (!statement->is_null(3)) {
    // Parsing with exceptions turned off gives a discarded value for malformed text. That value is
    // not an object, so the run is still reported, just without its counters.
    auto output = json::parse(statement->text_view(3), nullptr, false);
    if (output.is_object()) {
      // Copies these keys alone, and a missing one is left out, not set to zero. An output of
      // {"scraped": 12, "upserted": 9, "pages": 3} adds scraped and upserted to the run, while
      // pages stays behind.
      for (const char* key : {"scraped", "upserted", "inserted", "enriched"}) {
        if (output.contains(key)) run[key] = output[key];
      }
    }
  }
  return run;
}

// Expects a statement with a single parameter whose first column is an integer. The row is read
// without testing that there is one, which holds for count(*) because it yields a row even over no
// matches; a query that can come back empty needs a test like the one in last_run.
Result<std::int64_t> count_of(Connection& connection, std::string_view sql, const std::string& value) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  statement->bind_all(value);
  auto row = statement->step();
  if (!row) return fail(row.error());
  return statement->integer(0);
}

// The portal id is used in two ways: as it stands it is matched against jobs.source, and with
// "jobs_" in front it is the target of the portal's scrape runs. An id of "abc" counts jobs with
// source "abc" and looks for runs with target "jobs_abc". If either spelling drifts from what is
// stored, the entry shows 0 jobs or a null lastRun without any error.
Result<json> portal_entry(Connection& connection, const GamingPortal& portal) {
  auto jobs = count_of(connection, "SELECT count(*) FROM jobs WHERE source = ?1", portal.id);
  if (!jobs) return fail(jobs.error());
  auto run = last_run(connection, "jobs_" + portal.id);
  if (!run) return fail(run.error());
  return json{{"id", portal.id},
              {"target", "jobs_" + portal.id},
              {"name", portal.name},
              {"enabled", portal.enabled},
              {"fallbackUrl", portal.fallback_url},
              {"jobs", *jobs},
              {"lastRun", *run}};
}

// Taking nothing but the connection lets this function be handed directly to database.read, and
// also be called within a write callback.
Result<json> studios_entry(Connection& connection) {
  auto statement = connection.prepare("SELECT count(*) FROM studios");
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  const auto total = statement->integer(0);
  auto run = last_run(connection, "studios");
  if (!run) return fail(run.error());
  return json{{"target", "studios"}, {"totalStudios", total}, {"lastRun", *run}};
}

// The first portal that fails ends the whole answer, so a caller gets either a complete list or an
// error. Each portal costs two queries, one for the count and one for the run.
Result<json> portals_answer(Database& database, const json& stored) {
  return database.read([&](Connection& connection) -> Result<json> {
    json portals = json::array();
    for (const auto& portal : gaming_portals_from(stored)) {
      auto entry = portal_entry(connection, portal);
      if (!entry) return fail(entry.error());
      portals.push_back(std::move(*entry));
    }
    return json{{"portals", std::move(portals)}};
  });
}

}  // namespace

// The handlers capture the services by reference and run long after this function returns, so the
// objects behind app must outlive the router.
void add_scraper_routes(Router& router, AppContext& app) {
  Database& database = app.database;
  SettingsService& settings = app.settings;
  router.add({.method = Method::get,
              .pattern = "/api/scraper",
              .doc = scraper_doc("Scraper status", "scraperStatus",
                                 "The studio directory and each gaming portal with its stored "
                                 "jobs and last scrape run. Scrapes run as automation runs "
                                 "(POST /api/automation/scrape).")
                         .answers(schema::object(
                             {{"studios", automation_schema::studios_status(false)},
                              {"portals", schema::list(automation_schema::portal_status(false))}},
                             {"studios", "portals"})),
              .handler = [&database, &settings](const RequestContext&) -> Result<HttpResponse> {
                auto stored = settings.stored_members();
                if (!stored) return fail(stored.error());
                auto portals = portals_answer(database, *stored);
                if (!portals) return fail(portals.error());
                // The studios are read in a second database.read call, so nothing here ties the
                // two halves of the answer to the same moment.
                auto studios = database.read(studios_entry);
                if (!studios) return fail(studios.error());
                // portals_answer returns its list inside an object because /api/scraper/jobs sends
                // that object as it is; here the list is taken out again to sit beside studios.
                return json_response(
                    json{{"studios", std::move(*studios)}, {"portals", (*portals)["portals"]}});
              }});
  router.add({.method = Method::get,
              .pattern = "/api/scraper/studios",
              .doc = scraper_doc("Studio directory status", "scraperStudiosStatus",
                                 "How many studios the directory holds and the last studio scrape.")
                         .answers(automation_schema::studios_status(false)),
              .handler = [&database](const RequestContext&) {
                return json_answer(database.read(studios_entry));
              }});
  router.add(
      {.method = Method::post,
       .pattern = "/api/scraper/studios",
       .doc = scraper_doc("Refresh the studio directory", "scraperStudios",
                          "Makes studios of the catalogue's companies that have none yet (type "
                          "from the studio rules) and answers the directory's status with "
                          "studiosCreated. Reads no web site: the studio scrape run does that.")
                  .takes_no_body()
                  .answers(automation_schema::studios_status(true)),
       .handler = [&database, &settings](const RequestContext&) -> Result<HttpResponse> {
         auto stored = settings.stored_members();
         if (!stored) return fail(stored.error());
         const auto providers = job_provider_settings(*stored);
         const auto taxonomy = job_taxonomy_from_settings(*stored);
         return json_answer(database.write([&](Connection& connection) -> Result<json> {
           // Linking has to come before studios_entry, or totalStudios would miss the studios just
           // made. With 40 stored and 3 created, the answer says totalStudios 43 and
           // studiosCreated 3.
           auto created = link_job_studios(connection, taxonomy, providers.unknown_company,
                                           providers.unknown_location,
                                           iso8601(std::chrono::system_clock::now()));
           if (!created) return fail(created.error());
           auto entry = studios_entry(connection);
           if (!entry) return fail(entry.error());
           (*entry)["studiosCreated"] = *created;
           return std::move(*entry);
         }));
       }});
  router.add({.method = Method::get,
              .pattern = "/api/scraper/jobs",
              .doc = scraper_doc("Gaming portals status", "scraperJobsStatus",
                                 "{ portals: [...] }: each portal with its stored jobs and last "
                                 "scrape run.")
                         .answers(schema::object(
                             {{"portals", schema::list(automation_schema::portal_status(false))}},
                             {"portals"})),
              .handler = [&database, &settings](const RequestContext&) -> Result<HttpResponse> {
                auto stored = settings.stored_members();
                if (!stored) return fail(stored.error());
                return json_answer(portals_answer(database, *stored));
              }});
  router.add(
      {.method = Method::post,
       .pattern = "/api/scraper/jobs/{portal}",
       .doc = scraper_doc("Refresh a portal's jobs", "scraperJobsPortal",
                          "Links the portal's stored jobs to their companies' studios (new "
                          "companies become studios) and answers the portal's status: its jobs "
                          "and last scrape run. 404 for a portal that is not one of the six.")
                  .takes_no_body()
                  .answers(automation_schema::portal_status(true))
                  .fails(404, "Not one of the six gaming portals"),
       .handler = [&database, &settings](const RequestContext& context) -> Result<HttpResponse> {
         const std::string id(context.param("portal"));
         auto stored = settings.stored_members();
         if (!stored) return fail(stored.error());
         const auto portals = gaming_portals_from(*stored);
         // The id must match exactly, case included. The lookup happens before database.write, so
         // an unknown portal gets its 404 without opening a write. The iterator points into
         // portals, which therefore has to stay a named local until the callback has used it.
         const auto portal = std::ranges::find(portals, id, &GamingPortal::id);
         if (portal == portals.end()) return fail(Status::not_found("No gaming portal " + id));
         const auto providers = job_provider_settings(*stored);
         const auto taxonomy = job_taxonomy_from_settings(*stored);
         return json_answer(database.write([&](Connection& connection) -> Result<json> {
           auto created = link_job_studios(connection, taxonomy, providers.unknown_company,
                                           providers.unknown_location,
                                           iso8601(std::chrono::system_clock::now()));
           if (!created) return fail(created.error());
           // Read after the linking and on the same connection; an error from either step is
           // returned in place of a partial status.
           auto entry = portal_entry(connection, *portal);
           if (!entry) return fail(entry.error());
           (*entry)["studiosCreated"] = *created;
           return std::move(*entry);
         }));
       }});
}

}  // namespace korvane::server
