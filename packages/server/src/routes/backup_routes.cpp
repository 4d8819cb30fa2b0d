#include <chrono>

#include "backup/workspace_backup.hpp"
#include "routes/routes.hpp"
#include "storage/database.hpp"

namespace korvane::server {

void add_backup_routes(Router& router, AppContext& app) {
  Database& database = app.database;
  router.add(
      {.method = Method::get,
       .pattern = "/api/settings/export",
       .doc = {.tag = "Settings",
               .summary = "Export the workspace",
               .operation_id = "exportWorkspace",
               .description = "The whole workspace as one versioned JSON document. API keys and "
                              "stored credentials are never included."},
       .handler = [&database](const RequestContext&) -> Result<HttpResponse> {
         auto document = database.read([](Connection& connection) {
           return export_workspace(connection, std::chrono::system_clock::now());
         });
         if (!document) return fail(document.error());
         auto response = json_response(*document);
         response.set_header("Content-Disposition",
                             "attachment; filename=\"kor-workspace-backup-" +
                                 (*document)["exportedAt"].get<std::string>().substr(0, 10) +
                                 ".json\"");
         return response;
       }});
  router.add(
      {.method = Method::post,
       .pattern = "/api/settings/import",
       .doc = {.tag = "Settings",
               .summary = "Import a workspace backup",
               .operation_id = "importWorkspace",
               .description = "Replaces the workspace with an exported document. The document is "
                              "checked whole first; a bad one changes nothing. API keys and "
                              "stored credentials are kept.",
               .body_example = nlohmann::json{{"format", backup_format},
                                              {"version", backup_version},
                                              {"schemaVersion", 1},
                                              {"exportedAt", "2025-01-01T00:00:00.000Z"},
                                              {"tables", nlohmann::json::object()}},
               .body_required = true},
       .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
         auto document = context.json_body();
         if (!document) return fail(document.error());
         auto counts = database.write(
             [&](Connection& connection) { return import_workspace(connection, *document); });
         if (!counts) return fail(counts.error());
         return json_response({{"imported", true},
                               {"tables", std::move(*counts)},
                               {"message", "Workspace backup imported"}});
       },
       .body_limit = 256 * 1024 * 1024});
}

}  // namespace korvane::server
