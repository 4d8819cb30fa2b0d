/*
 * Serves ranked search and title suggestions as JSON. A search request is checked and turned into
 * a SearchQuestion, whose key selects an answer in a KeptAnswers store; search_answer supplies the
 * serialized text when the store asks for it. The main handler and the kept_answer handler share
 * that store and build their keys through the same function, so they look for the same entry.
 * Suggestions bypass the store and query the database on each request.
 */
#include <fmt/format.h>

#include <memory>

#include "core/json_text.hpp"
#include "routes/routes.hpp"
#include "search/workspace_search.hpp"
#include "storage/database.hpp"
#include "storage/kept_answers.hpp"

namespace korvane::server {
namespace {

// An optional integer query parameter within [min, max].
Result<int> bounded_integer(const RequestContext& context, const char* name, int fallback, int min,
                            int max) {
  // A missing or empty parameter returns the fallback without a range check, so the caller must
  // pass a fallback that already lies within min and max.
  const auto text = context.query(name);
  if (!text || text->empty()) return fallback;
  try {
    std::size_t used = 0;
    // std::stoi stops at the first character that is not part of the number, so the count of
    // characters used is compared with the whole length: "20abc" converts to 20 but uses 2 of 5
    // characters and is refused. Text without digits, or a number too large for int, throws. These
    // cases and values out of range all end in the one message below.
    const int value = std::stoi(*text, &used);
    if (used == text->size() && value >= min && value <= max) return value;
  } catch (const std::exception&) {
  }
  return fail(
      Status::invalid(fmt::format("{} must be a whole number from {} to {}", name, min, max)));
}

// Blank text is refused, but accepted text is returned as typed, with outer spaces kept. The limit
// of 200 counts bytes, not letters: 101 letters of two bytes each in UTF-8 make 202 and are too
// long.
Result<std::string> required_text(const RequestContext& context, const char* name) {
  auto text = context.query(name);
  if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos) {
    return fail(Status::invalid(std::string(name) + " is required"));
  }
  if (text->size() > 200) return fail(Status::invalid(std::string(name) + " is too long"));
  return *text;
}

// What one search asks: the words as typed and the most results.
struct SearchQuestion {
  std::string query;
  int limit = 0;

  // The limit goes first because its digits cannot contain a newline, so the first newline marks
  // where the query begins even if the query has newlines of its own. Limit 20 with "unreal" gives
  // "20\nunreal", and limit 2 with "0\nx" cannot be confused with limit 20 and "x".
  std::string key() const { return std::to_string(limit) + '\n' + query; }
};

Result<SearchQuestion> search_question(const RequestContext& context) {
  auto query = required_text(context, "q");
  if (!query) return fail(query.error());
  auto limit = bounded_integer(context, "limit", 20, 1, 50);
  if (!limit) return fail(limit.error());
  return SearchQuestion{std::move(*query), *limit};
}

// Returns finished text instead of a JSON value, so a kept answer can be sent again without being
// serialized once more.
Result<std::string> search_answer(Connection& connection, const SearchQuestion& question) {
  auto hits = search_workspace(connection, question.query, question.limit);
  if (!hits) return fail(hits.error());
  nlohmann::json results = nlohmann::json::array();
  for (const auto& hit : *hits) {
    results.push_back({{"type", hit.type},
                       {"id", hit.id},
                       {"title", hit.title},
                       {"subtitle", hit.subtitle},
                       {"snippet", hit.snippet},
                       {"relevance", hit.relevance}});
    // The member is added for archived hits alone; clients must read its absence as false, which
    // is why the schema does not list it as required.
    if (hit.archived) results.back()["archived"] = true;
  }
  // total is the number of hits in this answer, found under the limit, not the number of matches
  // in the workspace. It must stay ahead of results: braced lists are evaluated from left to
  // right, and size() has to run before the array is moved away.
  return compact_json(
      {{"query", question.query}, {"total", results.size()}, {"results", std::move(results)}});
}

// Copies the body, because the text belongs to the store and may serve other requests too.
HttpResponse text_answer(const std::string& body) {
  HttpResponse response;
  response.body = body;
  return response;
}

// Every indexed record reaches the index through search_documents (storage/search_triggers),
// so its counter moves with every change a search could show.
constexpr std::size_t kept_searches = 128;

}  // namespace

void add_search_routes(Router& router, AppContext& app) {
  Database& database = app.database;
  // Held by a shared_ptr that both lambdas copy, so the store lives as long as the route's
  // handlers and not just until this function returns.
  auto searches = std::make_shared<KeptAnswers>(
      database, std::vector<std::string_view>{"search_documents"}, kept_searches);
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
       .handler = [searches](const RequestContext& context) -> Result<HttpResponse> {
         auto question = search_question(context);
         if (!question) return fail(question.error());
         auto answer = searches->current(question->key(), [&](Connection& connection) {
           return search_answer(connection, *question);
         });
         if (!answer) return fail(answer.error());
         return text_answer(**answer);
       },
       .kept_answer = [searches](const RequestContext& context) -> std::optional<HttpResponse> {
         // Here nullopt means that no ready answer exists. A wrong question and a failed lookup
         // give it too, which leaves the wording of errors to the main handler.
         auto question = search_question(context);
         if (!question) return std::nullopt;
         auto answer = searches->if_current(question->key());
         // Both tests are needed before the double dereference below: the lookup can fail, or
         // succeed with nothing current.
         if (!answer || !*answer) return std::nullopt;
         return text_answer(**answer);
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
                // Starting from an explicit array makes no suggestions come out as [], where a
                // default JSON value would be null.
                nlohmann::json list = nlohmann::json::array();
                for (const auto& suggestion : *suggestions) {
                  list.push_back({{"text", suggestion.text}, {"type", suggestion.type}});
                }
                return json_response(list);
              }});
}

}  // namespace korvane::server
