/*
 * Moves table rows between SQLite and JSON, guided by the column list that `columns_of` reads from
 * the schema. For export, `row_json` turns a result row into an object. For import, `check_row`
 * has to accept a row before `insert_row` binds it, because binding relies on the types having
 * been checked. Both directions pick their conversion by the `ColumnKind` of the column.
 */
#include "backup/table_rows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/json_text.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Compares exactly, so the declared type must be in upper case, as the query in `columns_of`
// delivers it. Types not listed, such as VARCHAR(20), count as text.
ColumnKind kind_of(const std::string& declared) {
  if (declared == "JSONTEXT") return ColumnKind::json_text;
  if (declared == "BOOLEAN") return ColumnKind::boolean;
  if (declared == "INTEGER") return ColumnKind::integer;
  if (declared == "REAL") return ColumnKind::real;
  if (declared == "BLOB") return ColumnKind::blob;
  return ColumnKind::text;
}

json cell_value(const Statement& row, int column, ColumnKind kind) {
  if (row.is_null(column)) return nullptr;
  switch (kind) {
    case ColumnKind::json_text: {
      auto parsed = parse_json_or_discarded(row.text_view(column));
      // Text that does not parse is exported as a plain string, so one bad cell does not stop the
      // export.
      return parsed.is_discarded() ? json(row.text(column)) : parsed;
    }
    case ColumnKind::boolean:
      return row.integer(column) != 0;
    case ColumnKind::integer:
      return row.integer(column);
    case ColumnKind::real:
      return row.real(column);
    case ColumnKind::text:
    case ColumnKind::blob:
      return row.text(column);
  }
  return nullptr;
}

Outcome check_cell(const json& value, const Column& column, const std::string& place) {
  if (value.is_null()) {
    if (column.required) return fail(Status::invalid(place + " must not be null"));
    return {};
  }
  bool fits = false;
  switch (column.kind) {
    case ColumnKind::text:
      fits = value.is_string();
      break;
    case ColumnKind::blob:
      fits = value.is_string();
      break;
    case ColumnKind::integer:
      // SQLite integers are signed 64-bit. 9223372036854775807 fits, while 9223372036854775808 is
      // refused here because it would turn negative when bound.
      fits = value.is_number_integer() &&
             !(value.is_number_unsigned() &&
               value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max());
      break;
    case ColumnKind::real:
      fits = value.is_number() && std::isfinite(value.get<double>());
      break;
    case ColumnKind::boolean:
      // Besides true and false, the numbers 0 and 1 are accepted, the form in which SQLite stores
      // them.
      fits = value.is_boolean() || (value.is_number_integer() && (value == 0 || value == 1));
      break;
    case ColumnKind::json_text:
      fits = true;
      break;
  }
  if (!fits) return fail(Status::invalid(place + " has the wrong type"));
  return {};
}

// The order of the tests matters. Null comes first, so a JSON null is stored as SQL NULL and not
// as the text "null". JSON columns come next, so that a string there keeps its quotes: abc is
// stored as "abc".
void bind_cell(Statement& statement, int index, const json& value, ColumnKind kind) {
  if (value.is_null()) {
    statement.bind(index, nullptr);
  } else if (kind == ColumnKind::json_text) {
    statement.bind(index, value.dump());
  } else if (value.is_boolean()) {
    statement.bind(index, value.get<bool>());
  } else if (value.is_number_integer()) {
    statement.bind(index, value.get<std::int64_t>());
  } else if (value.is_number()) {
    statement.bind(index, value.get<double>());
  } else {
    // Throws if the value is not a string; `check_cell` has already refused arrays and objects
    // outside JSON columns.
    statement.bind(index, value.get_ref<const std::string&>());
  }
}

}  // namespace

Result<std::vector<Column>> columns_of(Connection& connection, std::string_view table) {
  auto statement = connection.prepare(
      "SELECT name, upper(type), \"notnull\", dflt_value IS NOT NULL, pk "
      "FROM pragma_table_info(?1) ORDER BY cid");
  if (!statement) return fail(statement.error());
  statement->bind_all(table);
  std::vector<Column> columns;
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return columns;
    // An INTEGER PRIMARY KEY fills itself in; a NOT NULL column with a default too.
    const bool autofilled = statement->integer(3) != 0 ||
                            (statement->integer(4) != 0 && statement->text(1) == "INTEGER");
    // Required means that an import must supply the value. A NOT NULL text key without a default
    // is required; an INTEGER primary key is not.
    columns.push_back({statement->text(0), kind_of(statement->text(1)),
                       statement->integer(2) != 0 && !autofilled});
  }
}

// `first` is the position of the first of these columns in the query, which must select them in
// the order of `columns`. With `first` at 1, the column at index 2 is read from position 3.
json row_json(const Statement& row, const std::vector<Column>& columns, int first) {
  json record = json::object();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    record[columns[i].name] = cell_value(row, first + static_cast<int>(i), columns[i].kind);
  }
  return record;
}

// Stops at the first problem. The first loop finds unknown names and wrong types, the second finds
// required columns that the row leaves out, which the first cannot see.
Outcome check_row(const json& row, const std::vector<Column>& columns, const std::string& place) {
  if (!row.is_object()) return fail(Status::invalid(place + " must be an object"));
  for (const auto& [name, value] : row.items()) {
    auto column = std::ranges::find(columns, name, &Column::name);
    if (column == columns.end())
      return fail(Status::invalid(place + "." + name + " is not a known column"));
    if (auto fits = check_cell(value, *column, place + "." + name); !fits) return fits;
  }
  for (const auto& column : columns) {
    if (column.required && !row.contains(column.name)) {
      return fail(Status::invalid(place + "." + column.name + " is missing"));
    }
  }
  return {};
}

Outcome insert_row(Connection& connection, std::string_view table, const json& row,
                   const std::vector<Column>& columns, const std::string& place) {
  // Table and column names come from the schema itself, never from the document.
  std::string names;
  std::string slots;
  std::vector<const Column*> used;
  for (const auto& column : columns) {
    // A column the row leaves out is not named in the statement, so SQLite applies its default.
    // With columns id, name and note, a row holding id and note gives ("id", "note") with ?1 and
    // ?2.
    if (!row.contains(column.name)) continue;
    if (!used.empty()) {
      names += ", ";
      slots += ", ";
    }
    names += '"' + column.name + '"';
    slots += '?' + std::to_string(used.size() + 1);
    used.push_back(&column);
  }
  auto statement = connection.prepare("INSERT INTO " + std::string(table) + " (" + names +
                                      ") VALUES (" + slots + ")");
  if (!statement) return fail(statement.error());
  for (std::size_t i = 0; i < used.size(); ++i) {
    bind_cell(*statement, static_cast<int>(i) + 1, row[used[i]->name], used[i]->kind);
  }
  if (auto done = statement->run(); !done) {
    // A broken constraint is the fault of the imported row, so it is reported as invalid input
    // together with its place; other errors pass through unchanged.
    if (done.error().code() == Status::Code::conflict) {
      return fail(
          Status::invalid(place + " breaks a rule of the workspace: " + done.error().message()));
    }
    return done;
  }
  return {};
}


}  // namespace korvane::server
