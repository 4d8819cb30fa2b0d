#include <fmt/format.h>

#include "routes/routes.hpp"
#include "search/workspace_search.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

// An optional integer query parameter within [min, max].
Result<int> bounded_integer(const RequestContext& context, const char* name, int fallback, int min,
                            int max) {
  const auto text = context.query(name);
  if (!text || text->empty()) return fallback;
  try {
    std::size_t used = 0;
    const int value = std::stoi(*text, &used);
    if (used == text->size() && value >= min && value <= max) return value;
  } catch (const std::exception&) {
  }
  return fail(
      Status::invalid(fmt::format("{} must be a whole number from {} to {}", name, min, max)));
}

Result<std::string> required_text(const RequestContext& context, const char* name) {
  auto text = context.query(name);
  if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos) {
    return fail(Status::invalid(std::string(name) + " is required"));
  }
  if (text->size() > 200) return fail(Status::invalid(std::string(name) + " is too long"));
  return *text;
}

}  // namespace

void add_search_routes(Router& router, AppContext& app) {
  Database& database = app.database;
  router.add(
      {.method = Method::get,
       .pattern = "/api/search",
       .doc = documented("Search", "Search the workspace", "search",
                         "Ranked full-text search over jobs, studios, skills, resumes, cover "
                         "letters, portfolio projects, interview sessions and automation runs. "
                         "Every word matches as a prefix. Jobs that left the job list for not "
                         "being listed by any source are found too, marked archived.")
                  .with_query({{.name = "q",
                                .description = "What to look for",
                                .required = true,
                                .example = "unreal"},
                               {.name = "limit",
                                .description = "Most results (1–50, default 20)",
                                .example = 20,
                                .type = "integer"}})
                  .answers(schema::object(
                      {{"query", schema::text()},
                       {"total", schema::integer()},
                       {"results", schema::list(schema::object({{"type", schema::text()},
                                                                {"id", schema::text()},
                                                                {"title", schema::text()},
                                                                {"subtitle", schema::text()},
                                                                {"snippet", schema::text()},
                                                                {"relevance", schema::number()},
                                                                {"archived", schema::boolean()}},
                                                               {"type", "id", "title"}))}},
                      {"query", "total", "results"})),
       .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
         auto query = required_text(context, "q");
         if (!query) return fail(query.error());
         auto limit = bounded_integer(context, "limit", 20, 1, 50);
         if (!limit) return fail(limit.error());
         auto hits = database.read(
             [&](Connection& connection) { return search_workspace(connection, *query, *limit); });
         if (!hits) return fail(hits.error());
         nlohmann::json results = nlohmann::json::array();
         for (const auto& hit : *hits) {
           results.push_back({{"type", hit.type},
                              {"id", hit.id},
                              {"title", hit.title},
                              {"subtitle", hit.subtitle},
                              {"snippet", hit.snippet},
                              {"relevance", hit.relevance}});
           if (hit.archived) results.back()["archived"] = true;
         }
         return json_response(
             {{"query", *query}, {"total", results.size()}, {"results", std::move(results)}});
       }});
  router.add({.method = Method::get,
              .pattern = "/api/search/autocomplete",
              .doc = documented("Search", "Search suggestions", "searchAutocomplete",
                                "Titles across the workspace that start with the typed words.")
                         .with_query({{.name = "prefix",
                                       .description = "The words typed so far",
                                       .required = true,
                                       .example = "game"},
                                      {.name = "limit",
                                       .description = "Most suggestions (1–20, default 8)",
                                       .example = 8,
                                       .type = "integer"}})
                         .answers(schema::list(schema::object(
                             {{"text", schema::text()}, {"type", schema::text()}},
                             {"text", "type"}))),
              .handler = [&database](const RequestContext& context) -> Result<HttpResponse> {
                auto prefix = required_text(context, "prefix");
                if (!prefix) return fail(prefix.error());
                auto limit = bounded_integer(context, "limit", 8, 1, 20);
                if (!limit) return fail(limit.error());
                auto suggestions = database.read([&](Connection& connection) {
                  return autocomplete_titles(connection, *prefix, *limit);
                });
                if (!suggestions) return fail(suggestions.error());
                nlohmann::json list = nlohmann::json::array();
                for (const auto& suggestion : *suggestions) {
                  list.push_back({{"text", suggestion.text}, {"type", suggestion.type}});
                }
                return json_response(list);
              }});
}

}  // namespace korvane::server
