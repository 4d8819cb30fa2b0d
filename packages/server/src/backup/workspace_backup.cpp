#include "backup/workspace_backup.hpp"

#include <cmath>
#include <map>

#include "storage/database.hpp"
#include "storage/schema.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

enum class ColumnKind { text, integer, real, boolean, json_text, blob };

struct Column {
  std::string name;
  ColumnKind kind;
  bool required;  // NOT NULL without a default
};

ColumnKind kind_of(const std::string& declared) {
  if (declared == "JSONTEXT") return ColumnKind::json_text;
  if (declared == "BOOLEAN") return ColumnKind::boolean;
  if (declared == "INTEGER") return ColumnKind::integer;
  if (declared == "REAL") return ColumnKind::real;
  if (declared == "BLOB") return ColumnKind::blob;
  return ColumnKind::text;
}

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
    columns.push_back({statement->text(0), kind_of(statement->text(1)),
                       statement->integer(2) != 0 && !autofilled});
  }
}

json cell_value(const Statement& row, int column, ColumnKind kind) {
  if (row.is_null(column)) return nullptr;
  switch (kind) {
    case ColumnKind::json_text: {
      auto parsed = json::parse(row.text(column), nullptr, false);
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

std::string where(std::string_view table, std::size_t index, const std::string& column = {}) {
  std::string place = "tables." + std::string(table) + "[" + std::to_string(index) + "]";
  return column.empty() ? place : place + "." + column;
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
      fits = value.is_number_integer();
      break;
    case ColumnKind::real:
      fits = value.is_number() && std::isfinite(value.get<double>());
      break;
    case ColumnKind::boolean:
      fits = value.is_boolean() || (value.is_number_integer() && (value == 0 || value == 1));
      break;
    case ColumnKind::json_text:
      fits = true;
      break;
  }
  if (!fits) return fail(Status::invalid(place + " has the wrong type"));
  return {};
}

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
    statement.bind(index, value.get_ref<const std::string&>());
  }
}

Outcome insert_row(Connection& connection, std::string_view table, const json& row,
                   const std::vector<Column>& columns, const std::string& place) {
  // Table and column names come from the schema itself, never from the document.
  std::string names;
  std::string slots;
  std::vector<const Column*> used;
  for (const auto& column : columns) {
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
    if (done.error().code() == Status::Code::conflict) {
      return fail(
          Status::invalid(place + " breaks a rule of the workspace: " + done.error().message()));
    }
    return done;
  }
  return {};
}

}  // namespace

Result<json> export_workspace(Connection& connection, SystemTime now) {
  json tables = json::object();
  for (const auto table : backup_tables()) {
    auto columns = columns_of(connection, table);
    if (!columns) return fail(columns.error());
    auto statement = connection.prepare("SELECT * FROM " + std::string(table) + " ORDER BY rowid");
    if (!statement) return fail(statement.error());
    json rows = json::array();
    while (true) {
      auto row = statement->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      json record = json::object();
      for (std::size_t i = 0; i < columns->size(); ++i) {
        record[(*columns)[i].name] =
            cell_value(*statement, static_cast<int>(i), (*columns)[i].kind);
      }
      rows.push_back(std::move(record));
    }
    tables[std::string(table)] = std::move(rows);
  }
  return json{{"format", backup_format},
              {"version", backup_version},
              {"schemaVersion", latest_schema_version()},
              {"exportedAt", iso8601(now)},
              {"tables", std::move(tables)}};
}

Result<json> import_workspace(Connection& connection, const json& document) {
  if (!document.is_object()) return fail(Status::invalid("The backup must be a JSON object"));
  if (document.value("format", json()) != backup_format) {
    return fail(Status::invalid("This file is not a Korvane workspace backup"));
  }
  if (document.value("version", json()) != backup_version) {
    return fail(Status::invalid("Unsupported backup version; this Korvane reads version " +
                                std::string(backup_version)));
  }
  if (!document.value("exportedAt", json()).is_string()) {
    return fail(Status::invalid("exportedAt must be a timestamp text"));
  }
  const auto schema = document.value("schemaVersion", json());
  if (!schema.is_number_integer() || schema.get<int>() > latest_schema_version()) {
    return fail(Status::invalid("The backup comes from a newer Korvane and cannot be read here"));
  }
  const json& tables = document.value("tables", json());
  if (!tables.is_object()) return fail(Status::invalid("tables must be an object"));
  for (const auto& [name, rows] : tables.items()) {
    if (std::ranges::find(backup_tables(), name) == backup_tables().end()) {
      return fail(Status::invalid("tables." + name + " is not a workspace table"));
    }
  }

  // Check everything before the first write.
  std::map<std::string_view, std::vector<Column>> schema_columns;
  for (const auto table : backup_tables()) {
    const std::string name(table);
    if (!tables.contains(name) || !tables[name].is_array()) {
      return fail(Status::invalid("tables." + name + " must be a list of rows"));
    }
    auto columns = columns_of(connection, table);
    if (!columns) return fail(columns.error());
    for (std::size_t i = 0; i < tables[name].size(); ++i) {
      if (auto fits = check_row(tables[name][i], *columns, where(table, i)); !fits) {
        return fail(fits.error());
      }
    }
    schema_columns[table] = std::move(*columns);
  }

  const auto order = backup_tables();
  for (auto table = order.rbegin(); table != order.rend(); ++table) {
    if (auto cleared = connection.exec("DELETE FROM " + std::string(*table)); !cleared) {
      return fail(cleared.error());
    }
  }
  json counts = json::object();
  for (const auto table : order) {
    const auto& rows = tables[std::string(table)];
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (auto inserted =
              insert_row(connection, table, rows[i], schema_columns[table], where(table, i));
          !inserted) {
        return fail(inserted.error());
      }
    }
    counts[std::string(table)] = rows.size();
  }
  return counts;
}

}  // namespace korvane::server
