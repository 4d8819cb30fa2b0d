/*
 * Writes the workspace's tables out as one JSON document and loads such a document back in their
 * place. Import works on a separate staging database: the header is checked, the rows are loaded
 * under the document's own schema version, migrated to the current schema, put through the row
 * checks and finally copied into the live database in one write. The live database is first
 * touched in that last stage, so a failure in an earlier one leaves it as it was. Loading,
 * clearing and copying all lean on the table order given by backup_tables.
 */
#include "backup/workspace_backup.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "backup/row_checks.hpp"
#include "backup/table_rows.hpp"
#include "storage/database.hpp"
#include "storage/schema.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// The index counts from 0, so the fourth row of jobs reads tables.jobs[3].
std::string where(std::string_view table, std::size_t index) {
  return "tables." + std::string(table) + "[" + std::to_string(index) + "]";
}

// The schema version the document was written under, once its header holds up.
Result<int> checked_header(const json& document) {
  const auto foreign = fail(Status::invalid("This file is not a Korvane workspace backup"));
  // Has to come before the value() calls below, which throw on JSON that is not an object.
  if (!document.is_object()) return foreign;
  // A missing key is read as null, which equals no text, so an absent format fails like a wrong
  // one.
  if (document.value("format", json()) != backup_format) return foreign;
  if (document.value("version", json()) != backup_version) {
    return fail(Status::invalid("Unsupported backup version; this Korvane reads version " +
                                std::string(backup_version)));
  }
  if (!document.value("exportedAt", json()).is_string()) {
    return fail(Status::invalid("exportedAt must be a timestamp text"));
  }
  const auto schema = document.value("schemaVersion", json());
  if (!schema.is_number_integer() || schema.get<std::int64_t>() < 1) {
    return fail(Status::invalid("schemaVersion must be a schema version number"));
  }
  // Compared at 64 bits before the return narrows to int: 4294967297 would narrow to 1 and pass
  // for an old schema, but is refused here as too new.
  if (schema.get<std::int64_t>() > latest_schema_version()) {
    return fail(Status::invalid("The backup comes from a newer Korvane and cannot be read here"));
  }
  if (!document.value("tables", json()).is_object()) {
    return fail(Status::invalid("tables must be an object"));
  }
  return schema.get<int>();
}

// The tables a backup carries under the connection's schema, parents before children.
Result<std::vector<std::string>> backed_up_tables(Connection& connection) {
  auto present = select_texts(connection,
                              "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                              "LIKE 'sqlite_%' AND name NOT LIKE 'search_index_%' ORDER BY name");
  if (!present) return fail(present.error());
  std::vector<std::string> ordered;
  // Known tables keep the order of backup_tables. One that this schema does not have yet is
  // skipped, so an older document is not asked for it.
  for (const auto table : backup_tables()) {
    if (std::ranges::find(*present, table) != present->end()) ordered.emplace_back(table);
  }
  // A table an older schema had and a later one dropped: staged too, the migration decides.
  for (const auto& table : *present) {
    // stage_rows demands a list of rows for each name returned here, so a table kept out of
    // backups must not slip in as a leftover; exported documents do not carry it.
    const bool outside =
        std::ranges::find(tables_outside_backup(), table) != tables_outside_backup().end();
    if (!outside && std::ranges::find(ordered, table) == ordered.end()) ordered.push_back(table);
  }
  return ordered;
}

// Removes a staging database file and its companions before and after use.
class StagingFile {
 public:
  explicit StagingFile(std::filesystem::path path) : path_(std::move(path)) { remove(); }
  ~StagingFile() { remove(); }
  StagingFile(const StagingFile&) = delete;
  StagingFile& operator=(const StagingFile&) = delete;

 private:
  void remove() const {
    if (path_ == ":memory:") return;
    std::error_code ignored;
    // The empty suffix stands for the database file itself, the others for the journal files
    // SQLite may leave beside it.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      std::filesystem::remove(path_.string() + suffix, ignored);
    }
  }
  std::filesystem::path path_;
};

// Loads the document's rows into a staging database already at the document's schema version. The
// names must match both ways: an unknown table is refused, and so is a missing one. An empty table
// must still be present as [].
Outcome stage_rows(Connection& staging, const json& tables) {
  auto names = backed_up_tables(staging);
  if (!names) return fail(names.error());
  for (const auto& [name, rows] : tables.items()) {
    if (std::ranges::find(*names, name) == names->end()) {
      return fail(Status::invalid("tables." + name + " is not a workspace table"));
    }
  }
  auto transaction = WriteTransaction::begin(staging);
  if (!transaction) return fail(transaction.error());
  // Parents go in before their children, so a reference finds its row already there.
  for (const auto& table : *names) {
    const auto found = tables.find(table);
    if (found == tables.end() || !found->is_array()) {
      return fail(Status::invalid("tables." + table + " must be a list of rows"));
    }
    auto columns = columns_of(staging, table);
    if (!columns) return fail(columns.error());
    for (std::size_t i = 0; i < found->size(); ++i) {
      const auto place = where(table, i);
      if (auto fits = check_row((*found)[i], *columns, place); !fits) return fits;
      if (auto inserted = insert_row(staging, table, (*found)[i], *columns, place); !inserted) {
        return inserted;
      }
    }
  }
  return transaction->commit();
}

// Holds every staged row of a table with a row check to it, storing what the check normalised.
Outcome check_staged_rows(Connection& staging) {
  // Runs after the migration, so the names and columns are those of the current schema, whatever
  // version the document had.
  for (const auto table : backup_tables()) {
    const RowCheck check = row_check_for(table);
    if (check == nullptr) continue;
    auto columns = columns_of(staging, table);
    if (!columns) return fail(columns.error());
    // Changes are collected first and written after the loop, so the table is not modified while
    // the SELECT is still stepping through it.
    std::vector<std::pair<std::int64_t, json>> changed;
    {
      auto rows = staging.prepare("SELECT rowid, * FROM " + std::string(table) + " ORDER BY rowid");
      if (!rows) return fail(rows.error());
      for (std::size_t i = 0;; ++i) {
        auto row = rows->step();
        if (!row) return fail(row.error());
        if (!*row) break;
        // Result column 0 is the rowid, so the table's own columns start at 1.
        const auto record = row_json(*rows, *columns, 1);
        auto checked = check(record);
        if (!checked) {
          return fail(Status::invalid(where(table, i) + "." + checked.error().message()));
        }
        if (*checked != record) changed.emplace_back(rows->integer(0), std::move(*checked));
      }
    }
    for (auto& [rowid, record] : changed) {
      auto removed = staging.prepare("DELETE FROM " + std::string(table) + " WHERE rowid = ?1");
      if (!removed) return fail(removed.error());
      if (auto done = removed->bind_all(rowid).run(); !done) return done;
      if (auto done = insert_row(staging, table, record, *columns, std::string(table)); !done) {
        return done;
      }
    }
  }
  return {};
}

// Inside the caller's transaction: every backed-up table of `target` now holds exactly the
// staged rows. Both databases are at the same schema, so rows copy column for column.
Result<json> replace_workspace(Connection& target, Connection& staging) {
  // Cleared from last to first, children before parents, then filled from first to last, so no row
  // refers to a missing parent on the way.
  const auto order = backup_tables();
  for (auto table = order.rbegin(); table != order.rend(); ++table) {
    if (auto cleared = target.exec("DELETE FROM " + std::string(*table)); !cleared) {
      return fail(cleared.error());
    }
  }
  json counts = json::object();
  for (const auto table : order) {
    auto rows = staging.prepare("SELECT * FROM " + std::string(table) + " ORDER BY rowid");
    if (!rows) return fail(rows.error());
    std::string slots;
    // Builds one numbered slot per column: three columns give "?1, ?2, ?3".
    for (int i = 1; i <= rows->column_count(); ++i) {
      slots += (i > 1 ? ", ?" : "?") + std::to_string(i);
    }
    auto insert = target.prepare("INSERT INTO " + std::string(table) + " VALUES (" + slots + ")");
    if (!insert) return fail(insert.error());
    std::size_t count = 0;
    while (true) {
      auto row = rows->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      // Parameters count from 1 and result columns from 0, hence the shift by one.
      for (int i = 0; i < rows->column_count(); ++i) insert->bind_column(i + 1, *rows, i);
      if (auto done = insert->run(); !done) return fail(done.error());
      ++count;
    }
    counts[std::string(table)] = count;
  }
  return counts;
}

}  // namespace

// Reads the rows with the connection's columns but stamps the latest schema version, so the
// connection must already be migrated to it.
Result<json> export_workspace(Connection& connection, SystemTime now) {
  json tables = json::object();
  for (const auto table : backup_tables()) {
    auto columns = columns_of(connection, table);
    if (!columns) return fail(columns.error());
    auto statement = connection.prepare("SELECT * FROM " + std::string(table) + " ORDER BY rowid");
    if (!statement) return fail(statement.error());
    // Starts as an array so that an empty table is written as [] and not null, which stage_rows
    // would refuse.
    json rows = json::array();
    while (true) {
      auto row = statement->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      rows.push_back(row_json(*statement, *columns));
    }
    tables[std::string(table)] = std::move(rows);
  }
  return json{{"format", backup_format},
              {"version", backup_version},
              {"schemaVersion", latest_schema_version()},
              {"exportedAt", iso8601(now)},
              {"tables", std::move(tables)}};
}

Result<json> import_workspace(Database& database, const json& document,
                              const std::filesystem::path& staging_path) {
  auto version = checked_header(document);
  if (!version) return fail(version.error());
  // Declared before the connection, so it is destroyed after it and the files are removed once the
  // connection object is gone.
  StagingFile staging_file(staging_path);
  auto staging = Connection::open(staging_path);
  if (!staging) return fail(staging.error());
  // Staged rows are thrown away on any failure: no durability needed, only speed.
  if (auto fast = (*staging)->exec("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF");
      !fast) {
    return fail(fast.error());
  }
  // Builds the tables as they were at the document's version, which lets stage_rows check old rows
  // against the columns they were written for.
  if (auto migrated = migrate_to(**staging, *version); !migrated) return fail(migrated.error());
  // checked_header has made sure that tables exists and is an object; [] on a const document
  // requires the key to be there.
  if (auto staged = stage_rows(**staging, document["tables"]); !staged) {
    return fail(staged.error());
  }
  if (auto migrated = migrate(**staging); !migrated) {
    return fail(Status::invalid("The backup could not be brought to this version: " +
                                migrated.error().message()));
  }
  if (auto checked = check_staged_rows(**staging); !checked) return fail(checked.error());
  // The staging connection is captured by reference and stays open until the write returns, since
  // the rows are read from it during the copy.
  return database.write(
      [&](Connection& target) { return replace_workspace(target, **staging); });
}

}  // namespace korvane::server
