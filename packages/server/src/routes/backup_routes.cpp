/*
 * Registers the export and import endpoints for the whole workspace, along with the schema both
 * share. Export reads the database into one JSON document and sends it as a download. Import
 * parses such a document and hands it to import_workspace together with a staging path next to the
 * database. The handlers run after registration has returned, so they keep a reference to the
 * database and shared ownership of the import lock.
 */
#include <chrono>
#include <memory>
#include <mutex>

#include "backup/workspace_backup.hpp"
#include "core/json_text.hpp"
#include "routes/routes.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

// The format is pinned to a single value, while version is free text and schemaVersion any
// integer, so documents from older versions still fit. Table names are open keys, which means a
// new table needs no change here.
nlohmann::json backup_schema() {
  return schema::object(
      {{"format", schema::one_of({backup_format})},
       {"version", schema::text()},
       {"schemaVersion", schema::integer("The workspace schema the rows follow")},
       {"exportedAt", schema::date_time()},
       {"tables", schema::map_of(schema::list(schema::any_object()),
                                 "Every backed-up table's rows, by table name")}},
      {"format", "version", "schemaVersion", "exportedAt", "tables"});
}

}  // namespace

void add_backup_routes(Router& router, AppContext& app) {
  router.add_schema("WorkspaceBackup", backup_schema());
  // Both handlers capture this reference, so the application context must outlive the router.
  Database& database = app.database;
  // One import at a time: each stages a whole workspace beside the real one.
  auto importing = std::make_shared<std::mutex>();
  // The file name is fixed, so two imports would use the same staging file; the lock above
  // prevents that.
  const auto staging = database.path().parent_path() / "import-staging.db";
  router.add(
      {.method = Method::get,
       .pattern = "/api/settings/export",
       .doc = documented("Settings", "Export the workspace", "exportWorkspace",
                         "The whole workspace as one versioned JSON document. API keys and stored "
                         "credentials are never included.")
                  .answers(schema::ref("WorkspaceBackup")),
       .handler = [&database](const RequestContext&) -> Result<HttpResponse> {
         auto document = database.read([](Connection& connection) {
           return export_workspace(connection, std::chrono::system_clock::now());
         });
         if (!document) return fail(document.error());
         auto response = json_response(*document);
         // The first ten characters of the timestamp are its date: 2025-01-01T00:00:00.000Z gives
         // kor-workspace-backup-2025-01-01.json. The document is read again here, so it must not
         // be moved into the response above.
         response.set_header("Content-Disposition",
                             "attachment; filename=\"kor-workspace-backup-" +
                                 (*document)["exportedAt"].get<std::string>().substr(0, 10) +
                                 ".json\"");
         return response;
       }});
  router.add(
      {.method = Method::post,
       .pattern = "/api/settings/import",
       .doc = documented("Settings", "Import a workspace backup", "importWorkspace",
                         "Replaces the workspace with an exported document, also one exported by "
                         "an older version (it is migrated). The document is checked whole "
                         "first, against the same rules as the routes that write each record; a "
                         "bad one changes nothing and the answer says what is wrong. API keys "
                         "and stored credentials are kept.")
                  .accepts(schema::ref("WorkspaceBackup"),
                           {{"format", backup_format},
                            {"version", backup_version},
                            {"schemaVersion", 1},
                            {"exportedAt", "2025-01-01T00:00:00.000Z"},
                            {"tables", nlohmann::json::object()}})
                  .answers(schema::object({{"imported", schema::boolean()},
                                           {"tables", schema::map_of(schema::integer(),
                                                                     "Rows imported per table")},
                                           {"message", schema::text()}},
                                          {"imported", "tables"})),
       .handler = [&database, importing,
                   staging](const RequestContext& context) -> Result<HttpResponse> {
         // Held until the handler returns, including on the error paths. Trying instead of waiting
         // answers a second import at once with a conflict, and doing so before parsing spares the
         // work of reading a body of up to 256 MiB.
         std::unique_lock running(*importing, std::try_to_lock);
         if (!running) return fail(Status::conflict("Another workspace import is running"));
         auto document = parse_json(context.request().body, "The backup file");
         if (!document) return fail(document.error());
         // Receives the parsed document and returns the row count per table, or an error that is
         // passed on unchanged.
         auto counts = import_workspace(database, *document, staging);
         if (!counts) return fail(counts.error());
         return json_response({{"imported", true},
                               {"tables", std::move(*counts)},
                               {"message", "Workspace backup imported"}});
       },
       .body_limit = 256 * 1024 * 1024});
}

}  // namespace korvane::server
