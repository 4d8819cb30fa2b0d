/*
 * Registers the health route, which tests the database with a trivial query and reports status,
 * version and uptime. It is registered with open access and reads the database and the start time
 * from the AppContext, which must outlive the router.
 */
#include <chrono>

#include "routes/routes.hpp"
#include "storage/database.hpp"

namespace korvane::server {

void add_health_routes(Router& router, AppContext& app) {
  router.add({.method = Method::get,
              .pattern = "/api/health",
              .access = Access::open,
              .doc = documented("Health", "Server health", "getHealth",
                                "Answers when the server runs and its database responds; 503 "
                                "with status degraded when the database does not.")
                         .answers(schema::object({{"status", schema::one_of({"ok", "degraded"})},
                                                  {"database", schema::one_of({"ok", "unavailable"})},
                                                  {"version", schema::text()},
                                                  {"uptimeSeconds", schema::integer()}},
                                                 {"status", "database", "version"}))
                         .fails(503, "The database does not respond"),
              .handler = [&app](const RequestContext&) -> Result<HttpResponse> {
                // Preparing and running the statement can each fail, and either failure makes the
                // outcome false. The query touches no table, so it does not depend on the schema.
                auto database = app.database.read([](Connection& connection) -> Outcome {
                  auto statement = connection.prepare("SELECT 1");
                  if (!statement) return fail(statement.error());
                  return statement->run();
                });
                // The cast drops fractions: 59.9 seconds are reported as 59.
                const auto uptime = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now() - app.started_at);
                // A database failure is answered with a full response and not with fail, so a 503
                // still carries the status, version and uptime.
                return json_response(database ? 200 : 503,
                                     {{"status", database ? "ok" : "degraded"},
                                      {"database", database ? "ok" : "unavailable"},
                                      {"version", KORVANE_VERSION},
                                      {"uptimeSeconds", uptime.count()}});
              }});
}

}  // namespace korvane::server
