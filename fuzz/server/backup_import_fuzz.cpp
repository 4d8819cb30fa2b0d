// A backup file from anywhere, imported into an in-memory workspace. A document the import
// accepts must export and import again to the very same rows.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "../property.hpp"
#include "backup/workspace_backup.hpp"
#include "core/json_text.hpp"
#include "storage/database.hpp"
#include "storage/schema.hpp"

using namespace korvane::server;

namespace {

Database& workspace() {
  static const std::unique_ptr<Database> database = [] {
    auto opened = Database::open(":memory:", 1);
    must(opened.has_value(), "an in-memory database opens");
    auto migrated = (*opened)->read([](Connection& connection) { return migrate(connection); });
    must(migrated.has_value(), "the schema migrates");
    return std::move(*opened);
  }();
  return *database;
}

nlohmann::json exported() {
  auto document = workspace().read([](Connection& connection) {
    return export_workspace(connection, std::chrono::system_clock::now());
  });
  must(document.has_value(), "the workspace exports");
  return *document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto document = parse_json(std::string_view(reinterpret_cast<const char*>(data), size), "file");
  if (!document) return 0;
  const auto before = exported();
  auto imported = import_workspace(workspace(), *document, ":memory:");
  if (!imported) {
    must(imported.error().code() == Status::Code::invalid, "a bad backup is invalid, no more");
    must(exported()["tables"] == before["tables"], "a refused backup changes nothing");
    return 0;
  }
  const auto first = exported();
  auto again = import_workspace(workspace(), first, ":memory:");
  must(again.has_value(), "an export imports");
  must(exported()["tables"] == first["tables"], "export and import round-trip");
  return 0;
}
