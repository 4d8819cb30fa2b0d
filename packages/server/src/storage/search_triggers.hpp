#pragma once

#include <string>
#include <string_view>

namespace korvane::server {

// How the rows of one table appear in the workspace search index. The expressions are SQL
// over the row, written with the placeholder `{row}` (NEW or OLD in the triggers).
struct SearchSource {
  std::string type;   // the result type the client knows (jobs, studios, …)
  std::string table;  // the table whose rows are indexed; its key column is `id`
  std::string title;
  std::string subtitle;
  std::string body;
};

// The triggers that keep `search_index` in step with every insert, update and delete of the
// source table, so no write path can forget the index.
std::string search_triggers_sql(const SearchSource& source);

// SQL helpers for source expressions: the texts of a JSON list in the row's `data` column
// joined by spaces, and several texts joined by spaces (NULLs skipped).
std::string json_words(std::string_view column, std::string_view path);
std::string words(std::initializer_list<std::string_view> expressions);

}  // namespace korvane::server
