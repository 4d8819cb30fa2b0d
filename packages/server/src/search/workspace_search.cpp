#include "search/workspace_search.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "storage/database.hpp"

namespace korvane::server {
namespace {

bool is_word_byte(unsigned char c) {
  return std::isalnum(c) || c >= 0x80;
}

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (unsigned char c : text) {
    if (is_word_byte(c)) {
      current += static_cast<char>(c);
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

std::string quoted_prefixes(const std::vector<std::string>& words) {
  std::string query;
  for (const auto& word : words) {
    if (!query.empty()) query += ' ';
    // Words hold letters and digits only, so quoting cannot be broken out of.
    query += '"' + word + "\"*";
  }
  return query;
}

}  // namespace

std::optional<std::string> full_text_query(std::string_view text) {
  const auto words = words_of(text);
  if (words.empty()) return std::nullopt;
  return quoted_prefixes(words);
}

Result<std::vector<SearchHit>> search_workspace(Connection& connection, std::string_view text,
                                                int limit) {
  std::vector<SearchHit> hits;
  const auto query = full_text_query(text);
  if (!query) return hits;
  auto statement = connection.prepare(R"sql(
SELECT d.type, d.record_id, s.title, s.subtitle,
       snippet(search_index, -1, '', '', '…', 16),
       bm25(search_index, 10.0, 4.0, 1.0) AS score,
       d.type = 'jobs' AND (SELECT archived_at IS NOT NULL FROM jobs WHERE id = d.record_id)
FROM search_index AS s JOIN search_documents AS d ON d.doc_id = s.rowid
WHERE search_index MATCH ?1
ORDER BY score, d.doc_id
LIMIT ?2
)sql");
  if (!statement) return fail(statement.error());
  statement->bind_all(*query, limit);
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return hits;
    hits.push_back({statement->text(0), statement->text(1), statement->text(2), statement->text(3),
                    statement->text(4), -statement->real(5), statement->integer(6) != 0});
  }
}

Result<std::vector<Suggestion>> autocomplete_titles(Connection& connection, std::string_view prefix,
                                                    int limit) {
  std::vector<Suggestion> suggestions;
  const auto words = words_of(prefix);
  if (words.empty()) return suggestions;
  auto statement = connection.prepare(R"sql(
SELECT s.title, d.type
FROM search_index AS s JOIN search_documents AS d ON d.doc_id = s.rowid
WHERE s.rowid IN (
  SELECT rowid FROM search_index WHERE search_index MATCH ?1
  ORDER BY bm25(search_index, 10.0, 0.0, 0.0), rowid LIMIT ?2)
ORDER BY length(s.title), d.doc_id
)sql");
  if (!statement) return fail(statement.error());
  // Several records often share a title (the same role at many studios): ask for more rows
  // than needed and keep distinct titles.
  statement->bind_all("title : (" + quoted_prefixes(words) + ")", limit * 8);
  std::set<std::string> seen;
  while (static_cast<int>(suggestions.size()) < limit) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    std::string title = statement->text(0);
    std::string key = title;
    std::ranges::transform(key, key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (title.empty() || !seen.insert(key).second) continue;
    suggestions.push_back({std::move(title), statement->text(1)});
  }
  if (auto done = statement->run(); !done) return fail(done.error());
  return suggestions;
}

}  // namespace korvane::server
