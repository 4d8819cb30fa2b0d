#include "storage/search_triggers.hpp"

#include <fmt/format.h>

namespace korvane::server {
namespace {

std::string for_row(std::string_view expression, std::string_view row) {
  std::string out(expression);
  for (auto at = out.find("{row}"); at != std::string::npos; at = out.find("{row}", at)) {
    out.replace(at, 5, row);
  }
  return out;
}

std::string insert_document(const SearchSource& source) {
  return fmt::format(
      "INSERT INTO search_documents(type, record_id) VALUES ('{0}', NEW.id);\n"
      "  INSERT INTO search_index(rowid, title, subtitle, body) VALUES (\n"
      "    (SELECT doc_id FROM search_documents WHERE type = '{0}' AND record_id = NEW.id),\n"
      "    coalesce({1}, ''), coalesce({2}, ''), coalesce({3}, ''));",
      source.type, for_row(source.title, "NEW"), for_row(source.subtitle, "NEW"),
      for_row(source.body, "NEW"));
}

std::string delete_document(const SearchSource& source) {
  return fmt::format(
      "DELETE FROM search_index WHERE rowid =\n"
      "    (SELECT doc_id FROM search_documents WHERE type = '{0}' AND record_id = OLD.id);\n"
      "  DELETE FROM search_documents WHERE type = '{0}' AND record_id = OLD.id;",
      source.type);
}

}  // namespace

std::string search_triggers_sql(const SearchSource& source) {
  const auto name = fmt::format("{}_search", source.table);
  return fmt::format(
      "CREATE TRIGGER {0}_insert AFTER INSERT ON {1} BEGIN\n  {2}\nEND;\n"
      "CREATE TRIGGER {0}_update AFTER UPDATE ON {1} BEGIN\n  {3}\n  {2}\nEND;\n"
      "CREATE TRIGGER {0}_delete AFTER DELETE ON {1} BEGIN\n  {3}\nEND;\n",
      name, source.table, insert_document(source), delete_document(source));
}

std::string json_words(std::string_view column, std::string_view path) {
  return fmt::format("(SELECT group_concat(value, ' ') FROM json_each({{row}}.{}, '{}'))", column,
                     path);
}

std::string words(std::initializer_list<std::string_view> expressions) {
  std::string out;
  for (auto expression : expressions) {
    if (!out.empty()) out += " || ' ' || ";
    out += fmt::format("coalesce({}, '')", expression);
  }
  return out;
}

}  // namespace korvane::server
