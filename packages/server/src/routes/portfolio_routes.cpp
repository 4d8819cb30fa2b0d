/*
 * Registers the HTTP routes that read, edit, reorder and export the single portfolio, together
 * with the schemas that document them. Handlers that take a body check it first and return the
 * error at once, so a refused request never reaches the database. Store functions then run inside
 * a read or write callback, and the Result goes to data_answer, or to file_answer for an export.
 * Adding a project also leaves an entry in the activity history through recorded_change; the other
 * writes call database.write directly. The handlers keep a reference to the Database, which
 * therefore has to outlive the router.
 */
#include "core/json_shape.hpp"
#include "documents/career_documents.hpp"
#include "documents/download_name.hpp"
#include "portfolio/portfolio_store.hpp"
#include "routes/export_answers.hpp"
#include "routes/recorded_change.hpp"
#include "routes/routes.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

RouteDoc portfolio_doc(std::string summary, std::string operation_id, std::string description) {
  return documented("Portfolio", std::move(summary), std::move(operation_id),
                    std::move(description));
}

// Builds on the request shape, so a field added to portfolio_project_shape shows up in the answers
// too. The members added here are the ones the server sets.
json project_record_schema() {
  json record = schema::open_from_shape(portfolio_project_shape());
  // This is a reference into record, so the assignments below change the schema that is returned.
  auto& properties = record["properties"];
  properties["id"] = schema::text();
  properties["portfolioId"] = schema::text();
  properties["sortOrder"] = schema::integer();
  properties["createdAt"] = schema::date_time();
  properties["updatedAt"] = schema::date_time();
  // Replaces the required list as a whole instead of adding to it. The timestamps and portfolioId
  // stay out, so clients must not count on them.
  record["required"] = {"id", "title", "description", "sortOrder"};
  return record;
}

// Takes only the inner metadata part of the update shape, so that shape has to keep its
// properties.metadata path. The timestamps are optional here, while id, metadata and projects are
// promised.
json portfolio_schema() {
  return schema::object(
      {{"id", schema::text()},
       {"metadata",
        schema::open_from_shape(portfolio_metadata_shape()["properties"]["metadata"])},
       {"projects", schema::list(schema::ref("PortfolioProject"), "In their order")},
       {"createdAt", schema::date_time()},
       {"updatedAt", schema::date_time()}},
      {"id", "metadata", "projects"});
}

// Serves both as the documented request and as the check in ordered_ids, so the two cannot drift
// apart. Other members are refused, and the limits are 1000 ids of 200 characters. Duplicate or
// missing ids are not covered by the shape; judging those takes the stored projects.
json ordered_ids_shape() {
  return {{"type", "object"},
          {"additionalProperties", false},
          {"required", {"orderedIds"}},
          {"properties",
           {{"orderedIds",
             {{"type", "array"},
              {"maxItems", 1000},
              {"items", {{"type", "string"}, {"maxLength", 200}}}}}}}};
}

// In these nested braces a list of key and value pairs becomes a JSON object, while {"Unity",
// "C#"} becomes an array because its items are plain strings.
const json project_example{{"title", "Dungeon Crawler RPG"},
                           {"description", "A roguelike with procedural dungeons in Unity."},
                           {"technologies", {"Unity", "C#"}},
                           {"liveUrl", "https://example.itch.io/dungeon"},
                           {"role", "Solo developer"},
                           {"featured", true}};

// Turns the request body into a list of ids in the order sent. The shape is built once, on the
// first call, and shared by later requests.
Result<std::vector<std::string>> ordered_ids(const RequestContext& context) {
  auto body = context.object_body();
  if (!body) return fail(body.error());
  static const json shape = ordered_ids_shape();
  if (auto checked = check_shape(shape, *body); !checked) return fail(checked.error());
  // This must stay after check_shape: get throws if orderedIds is missing or holds something other
  // than strings.
  return (*body)["orderedIds"].get<std::vector<std::string>>();
}

// Settles the export options before loading anything, so a bad format or template costs no
// database read. The stored portfolio is then rendered in memory and answered as a file.
Result<HttpResponse> export_answer(Database& database, const RequestContext& context) {
  auto request = export_request(context, document_formats, portfolio_templates);
  if (!request) return fail(request.error());
  auto portfolio = database.read(load_portfolio);
  if (!portfolio) return fail(portfolio.error());
  const auto& metadata = (*portfolio)["metadata"];
  // The contains test has to come first, because operator[] on a const json must not be given a
  // missing key. A missing title, or one that is not text, becomes the empty string.
  const auto title = metadata.contains("title") && metadata["title"].is_string()
                         ? metadata["title"].get<std::string>()
                         : std::string();
  // Without a template in the request the style is "modern". The dereference needs document_format
  // to know every name that document_formats lets through, so extend both together.
  return file_answer(documents::render_document(
      documents::portfolio_document(*portfolio),
      documents::portfolio_style(request->template_id.value_or("modern")),
      *documents::document_format(request->format),
      documents::safe_file_stem(title, "portfolio")));
}

}  // namespace

void add_portfolio_routes(Router& router, AppContext& app) {
  // Capturing this reference by reference binds the handlers to the Database itself, not to this
  // local name, so they stay valid after the function returns.
  Database& database = app.database;
  // The registered names must match the schema::ref calls here and in portfolio_schema.
  router.add_schema("PortfolioProject", project_record_schema());
  router.add_schema("Portfolio", portfolio_schema());
  // Shared by the read, profile update and reorder routes, which all answer the whole portfolio.
  const json portfolio_answer = schema::data_envelope(schema::ref("Portfolio"));
  const json project_body = schema::from_shape(portfolio_project_shape());
  router.add({.method = Method::get,
              .pattern = "/api/portfolio",
              .doc = portfolio_doc("Read the portfolio", "getPortfolio",
                                   "{ data: { id, metadata, projects (in their order) } }; an "
                                   "empty portfolio before anything was stored.")
                         .answers(portfolio_answer),
              .handler = [&database](const RequestContext&) {
                // data_answer takes the Result as it is, failure included, so no check is needed
                // here.
                return data_answer(database.read(load_portfolio));
              }});
  router.add({.method = Method::put,
              .pattern = "/api/portfolio",
              .doc = portfolio_doc("Update the portfolio profile", "updatePortfolio",
                                   "Replaces the metadata members sent (title, bio, email, "
                                   "website, author, description, social); a blank one is "
                                   "removed. Answers the portfolio.")
                         .accepts(schema::from_shape(portfolio_metadata_shape()),
                                  json{{"metadata",
                                        {{"title", "Ada Park - Gameplay Programmer"},
                                         {"bio", "I build combat systems."},
                                         {"email", "ada@example.com"}}}})
                         .answers(portfolio_answer),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                // Checked outside the write, so the callback only ever sees accepted metadata.
                auto metadata = checked_portfolio_metadata(*body);
                if (!metadata) return fail(metadata.error());
                // Capturing locals by reference works because write hands back the callback's
                // result, so the callback has finished before they go away.
                return data_answer(database.write([&](Connection& connection) {
                  return update_portfolio_metadata(connection, *metadata, now_iso8601());
                }));
              }});
  router.add({.method = Method::post,
              .pattern = "/api/portfolio/projects",
              .doc = portfolio_doc("Add a project", "addPortfolioProject",
                                   "Adds a project at the end; title and description are "
                                   "required, links must be http(s) addresses. Answers "
                                   "{ data: project }.")
                         .accepts(project_body, project_example)
                         .answers(schema::data_envelope(schema::ref("PortfolioProject"))),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                // True means a new project, where the required fields must be present; the update
                // route passes false.
                auto fields = checked_project_fields(*body, true);
                if (!fields) return fail(fields.error());
                // The project and its history entry are stored in one transaction. The entry
                // carries 0 XP, and the time passed in is the one the entry uses as well.
                return data_answer(recorded_change(
                    database, "portfolio_project_added", action_category::profile, 0,
                    [&](Connection& connection, const std::string& now) {
                      return add_portfolio_project(connection, *fields, now);
                    }));
              }});
  // Only PUT and DELETE use the {id} pattern in this group, so a POST to "reorder" cannot be
  // mistaken for a project id.
  router.add({.method = Method::post,
              .pattern = "/api/portfolio/projects/reorder",
              .doc = portfolio_doc("Reorder projects", "portfolioProjectsReorder",
                                   "Puts the projects in the order of orderedIds, which must "
                                   "list every project once. Answers the portfolio.")
                         .accepts(schema::from_shape(ordered_ids_shape()),
                                  json{{"orderedIds", {"project-b", "project-a"}}})
                         .answers(portfolio_answer),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                auto ids = ordered_ids(context);
                if (!ids) return fail(ids.error());
                // The ids are compared with the stored projects inside the write, so the list
                // cannot change between that check and the new order.
                return data_answer(database.write([&](Connection& connection) {
                  return reorder_portfolio_projects(connection, *ids, now_iso8601());
                }));
              }});
  router.add({.method = Method::put,
              .pattern = "/api/portfolio/projects/{id}",
              .doc = portfolio_doc("Update a project", "updatePortfolioProject",
                                   "Replaces the members sent; null or blank text removes an "
                                   "optional one.")
                         .accepts(project_body, json{{"featured", false}})
                         .answers(schema::data_envelope(schema::ref("PortfolioProject")))
                         .fails(404, "No project has this id"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                auto body = context.object_body();
                if (!body) return fail(body.error());
                // False allows a partial body such as { "featured": false }, where title and
                // description are left out.
                auto fields = checked_project_fields(*body, false);
                if (!fields) return fail(fields.error());
                // Copies the id into a string of its own, which the callback below uses by
                // reference.
                const std::string id(context.param("id"));
                return data_answer(database.write([&](Connection& connection) {
                  return update_portfolio_project(connection, id, *fields, now_iso8601());
                }));
              }});
  router.add({.method = Method::del,
              .pattern = "/api/portfolio/projects/{id}",
              .doc = portfolio_doc("Delete a project", "deletePortfolioProject",
                                   "Deletes the project.")
                         .answers(schema::data_envelope(deleted_schema()))
                         .fails(404, "No project has this id"),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                const std::string id(context.param("id"));
                // The return type is spelled out because the two returns differ: one is a failure,
                // the other a json value.
                return data_answer(database.write([&](Connection& connection) -> Result<json> {
                  if (auto done = delete_portfolio_project(connection, id); !done) {
                    return fail(done.error());
                  }
                  // Deleting yields no record, so the answer is built from the id: for project-a,
                  // data holds deleted true and id "project-a".
                  return json{{"deleted", true}, {"id", id}};
                }));
              }});
  router.add({.method = Method::post,
              .pattern = "/api/portfolio/export",
              .doc = export_doc(portfolio_doc("Export the portfolio", "exportPortfolio",
                                              "The portfolio as a file: format pdf (default) "
                                              "or docx, in template modern (default), gaming, "
                                              "minimal or showcase, named after its title."),
                                document_formats, portfolio_templates,
                                json{{"format", "pdf"}, {"template", "showcase"}}),
              .handler = [&database](const RequestContext& context) {
                // The export only reads, so it leaves no history entry and no timestamp behind.
                return export_answer(database, context);
              }});
}

}  // namespace korvane::server
