#include <chrono>

#include "routes/routes.hpp"
#include "storage/database.hpp"

namespace korvane::server {

void add_health_routes(Router& router, AppContext& app) {
  router.add({.method = Method::get,
              .pattern = "/api/health",
              .access = Access::open,
              .doc = {.tag = "Health",
                      .summary = "Server health",
                      .operation_id = "getHealth",
                      .description = "Answers when the server runs and its database responds."},
              .handler = [&app](const RequestContext&) -> Result<HttpResponse> {
                auto database = app.database.read([](Connection& connection) -> Outcome {
                  auto statement = connection.prepare("SELECT 1");
                  if (!statement) return fail(statement.error());
                  return statement->run();
                });
                const auto uptime = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now() - app.started_at);
                return json_response(database ? 200 : 503,
                                     {{"status", database ? "ok" : "degraded"},
                                      {"database", database ? "ok" : "unavailable"},
                                      {"version", KORVANE_VERSION},
                                      {"uptimeSeconds", uptime.count()}});
              }});
}

}  // namespace korvane::server
