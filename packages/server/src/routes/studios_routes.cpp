#include <chrono>
#include <functional>

#include "gamification/activity.hpp"
#include "routes/routes.hpp"
#include "routes/table_answer_cache.hpp"
#include "storage/database.hpp"
#include "studios/studio_store.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

RouteDoc studios_doc(std::string summary, std::string operation_id, std::string description) {
  return documented("Studios", std::move(summary), std::move(operation_id),
                    std::move(description));
}

json studio_schema() {
  const auto texts = schema::list(schema::text());
  return schema::object({{"id", schema::text()},
                         {"name", schema::text(1, 200)},
                         {"type", schema::text("AAA, Indie, Mobile, VR/AR, Platform, Esports…")},
                         {"size", schema::text(0, 40)},
                         {"location", schema::text()},
                         {"category", schema::text()},
                         {"remoteWork", schema::boolean()},
                         {"logo", schema::text()},
                         {"website", schema::text()},
                         {"description", schema::text()},
                         {"interviewStyle", schema::text()},
                         {"region", schema::text()},
                         {"founded", schema::integer()},
                         {"games", texts},
                         {"technologies", texts},
                         {"commonRoles", texts},
                         {"benefits", texts},
                         {"culture", schema::object({{"values", texts},
                                                     {"workStyle", schema::text()},
                                                     {"environment", schema::text()}})},
                         {"openJobs", schema::integer()},
                         {"createdAt", schema::date_time()},
                         {"updatedAt", schema::date_time()}},
                        {"id", "name"});
}

const json studio_example{{"name", "Lantern Interactive"},
                          {"type", "Indie"},
                          {"size", "50-199"},
                          {"location", "Montreal, QC"},
                          {"remoteWork", true},
                          {"website", "https://lantern.example"},
                          {"technologies", {"Unity", "C#"}},
                          {"culture", {{"values", {"Craft"}}, {"workStyle", "Small teams"}}}};

// Runs a studio change and records it in the activity history, in one transaction.
Result<HttpResponse> record_studio_change(
    Database& database, std::string_view action,
    const std::function<Result<json>(Connection&, const std::string&)>& change) {
  return json_answer(database.write([&](Connection& connection) -> Result<json> {
    const auto now = std::chrono::system_clock::now();
    auto studio = change(connection, iso8601(now));
    if (!studio) return studio;
    auto recorded = record_action(connection,
                                  {.action = action,
                                   .category = action_category::engagement,
                                   .subject = (*studio)["id"].get<std::string>()},
                                  now);
    if (!recorded) return fail(recorded.error());
    return studio;
  }));
}

}  // namespace

void add_studios_routes(Router& router, AppContext& app) {
  router.add_schema("Studio", studio_schema());
  Database& database = app.database;
  // Studios carry the count of their jobs.
  auto directory = std::make_shared<TableAnswerCache>(
      database, std::vector<std::string_view>{"studios", "jobs"},
      json_builder([](Connection& connection) { return list_studios(connection, StudioQuery{}); }));
  router.add({.method = Method::get,
              .pattern = "/api/studios",
              .doc = studios_doc("List studios", "listStudios",
                                 "Studio records by name. Studios are also derived from the "
                                 "companies of fetched jobs.")
                         .with_query(
                             {{"search", "Text found in the name, description or location"},
                              {"type", "AAA, Indie, Mobile, VR/AR, Platform, Esports, General…"},
                              {"size", "50-199, 200-999, 500+, 1000+ or N/A"},
                              {"category",
                               "AAA, Indie, Mobile, VR/AR, Platform, Esports or International"},
                              {"remoteWork", "true for remote-friendly studios", false, "true",
                               "boolean"}})
                         .answers(schema::list(schema::ref("Studio"))),
              .handler = [&database,
                          directory](const RequestContext& context) -> Result<HttpResponse> {
                auto query = parse_studio_query(context.request().query);
                if (!query) return fail(query.error());
                if (query->whole_directory()) {
                  return directory->respond(context.request(), BrowserCache::may_keep);
                }
                return json_answer(database.read(
                    [&](Connection& connection) { return list_studios(connection, *query); }));
              }});
  router.add({.method = Method::get,
              .pattern = "/api/studios/analytics",
              .doc = studios_doc("Studio analytics", "studioAnalytics",
                                 "Totals by type and size, remote-friendly studios and the most "
                                 "common technologies.")
                         .answers(schema::object(
                             {{"totalStudios", schema::integer()},
                              {"remoteWorkStudios", schema::integer()},
                              {"byType", schema::map_of(schema::integer())},
                              {"bySize", schema::map_of(schema::integer())},
                              {"topTechnologies",
                               schema::list(schema::object(
                                   {{"name", schema::text()}, {"count", schema::integer()}}))}},
                             {"totalStudios", "byType", "bySize"})),
              .handler = [&database](const RequestContext&) {
                return json_answer(database.read(studio_analytics));
              }});
  router.add({.method = Method::get,
              .pattern = "/api/studios/{id}",
              .doc = studios_doc("Read a studio", "getStudio",
                                 "One studio record; 404 when the id is unknown.")
                         .answers(schema::ref("Studio"))
                         .fails(404, "No studio has this id"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                auto studio = database.read([&](Connection& connection) {
                  return find_studio(connection, context.param("id"));
                });
                if (!studio) return fail(studio.error());
                if (!*studio) return fail(Status::not_found("Studio not found"));
                return json_response(**studio);
              }});
  router.add({.method = Method::post,
              .pattern = "/api/studios",
              .doc = studios_doc("Create a studio", "createStudio",
                                 "Creates a studio with the id studio-<name>; 409 when it exists.")
                         .accepts(schema::ref("Studio"), studio_example)
                         .answers(schema::ref("Studio"))
                         .fails(409, "A studio with this name exists"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                auto fields = validate_studio(*body, true);
                if (!fields) return fail(fields.error());
                return record_studio_change(database, actions::studio_created,
                                            [&](Connection& connection, const std::string& now) {
                                              return create_studio(connection, *fields, now);
                                            });
              }});
  router.add(
      {.method = Method::put,
       .pattern = "/api/studios/{id}",
       .doc = studios_doc("Update a studio", "updateStudio",
                          "Changes the members sent; null or blank text removes an optional one.")
                  .accepts(schema::ref("Studio"), {{"size", "200-999"}, {"remoteWork", false}})
                  .answers(schema::ref("Studio"))
                  .fails(404, "No studio has this id"),
       .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
         auto body = context.object_body();
         if (!body) return fail(body.error());
         auto fields = validate_studio(*body, false);
         if (!fields) return fail(fields.error());
         const std::string id(context.param("id"));
         return record_studio_change(database, actions::studio_updated,
                                     [&](Connection& connection, const std::string& now) {
                                       return update_studio(connection, id, *fields, now);
                                     });
       }});
  router.add({.method = Method::del,
              .pattern = "/api/studios/{id}",
              .doc = studios_doc("Delete a studio", "deleteStudio",
                                 "Deletes the studio; its jobs stay, without a studio.")
                         .answers(schema::object(
                             {{"deleted", schema::boolean()}, {"id", schema::text()}},
                             {"deleted", "id"}))
                         .fails(404, "No studio has this id"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                const std::string id(context.param("id"));
                return json_answer(database.write([&](Connection& connection) -> Result<json> {
                  if (auto done = delete_studio(connection, id); !done) return fail(done.error());
                  return json{{"deleted", true}, {"id", id}};
                }));
              }});
}

}  // namespace korvane::server
