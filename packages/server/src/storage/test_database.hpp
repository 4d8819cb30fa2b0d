#pragma once

#include <filesystem>
#include <memory>

#include "core/crypto.hpp"
#include "storage/database.hpp"
#include "storage/schema.hpp"

namespace korvane::server::testing {

// A migrated workspace database in its own temporary folder, for storage tests.
class TestDatabase {
 public:
  TestDatabase()
      : folder_(std::filesystem::temp_directory_path() / ("korvane-db-" + random_token(8))) {
    std::filesystem::create_directories(folder_);
    database_ = std::move(*Database::open(folder_ / "korvane.db", 2));
    auto migrated = database_->read([](Connection& connection) { return migrate(connection); });
    if (!migrated) throw std::runtime_error(migrated.error().message());
  }
  ~TestDatabase() {
    database_.reset();
    std::filesystem::remove_all(folder_);
  }
  Database& operator*() { return *database_; }
  Database* operator->() { return database_.get(); }
  const std::filesystem::path& folder() const { return folder_; }

  // Runs constant SQL (test fixtures) in one transaction; throws on failure.
  void exec(const std::string& sql) {
    auto done = database_->write([&](Connection& connection) { return connection.exec(sql); });
    if (!done) throw std::runtime_error(done.error().message());
  }
  std::int64_t count(const std::string& sql) {
    auto value = database_->read([&](Connection& connection) -> Result<std::int64_t> {
      auto statement = connection.prepare(sql);
      if (!statement) return fail(statement.error());
      auto row = statement->step();
      if (!row) return fail(row.error());
      return statement->integer(0);
    });
    if (!value) throw std::runtime_error(value.error().message());
    return *value;
  }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<Database> database_;
};

}  // namespace korvane::server::testing
