#include "storage/schema.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "storage/test_database.hpp"

namespace korvane::server {
namespace {

using testing::TestDatabase;

TEST(SchemaTest, MigratesOnceAndRefusesNewerFiles) {
  TestDatabase database;
  EXPECT_EQ(database.count("PRAGMA user_version"), latest_schema_version());
  auto again = database->read([](Connection& connection) { return migrate(connection); });
  EXPECT_TRUE(again.has_value());
  database.exec("PRAGMA user_version = 999");
  auto newer = database->read([](Connection& connection) { return migrate(connection); });
  ASSERT_FALSE(newer.has_value());
  EXPECT_NE(newer.error().message().find("newer"), std::string::npos);
}

// A table added by a later migration must be placed: in backups, or deliberately outside.
TEST(SchemaTest, EveryTableIsInBackupsOrDeliberatelyOutside) {
  TestDatabase database;
  auto names = database->read([](Connection& connection) -> Result<std::vector<std::string>> {
    auto statement = connection.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
        "AND name NOT LIKE 'search_index_%'");
    if (!statement) return fail(statement.error());
    std::vector<std::string> out;
    while (*statement->step()) out.push_back(statement->text(0));
    return out;
  });
  ASSERT_TRUE(names.has_value());
  for (const auto& name : *names) {
    const bool backed_up = std::ranges::find(backup_tables(), name) != backup_tables().end();
    const bool excluded =
        std::ranges::find(tables_outside_backup(), name) != tables_outside_backup().end();
    EXPECT_TRUE(backed_up != excluded) << name;
  }
}

TEST(SchemaTest, SearchIndexFollowsInsertsUpdatesAndDeletes) {
  TestDatabase database;
  database.exec(R"sql(
    INSERT INTO jobs (id, title, company, location, posted_date, created_at, updated_at, data)
      VALUES ('j1', 'Gameplay Programmer', 'Riot', 'LA', 'd', 'd', 'd',
              '{"description":"Build combat systems","technologies":["Unreal","C++"]}');
    INSERT INTO cover_letters (id, company, position, created_at, updated_at, data)
      VALUES ('c1', 'Riot', 'Designer', 'd', 'd', '{"content":{"body":"I love raids"}}');
  )sql");
  const auto matches = [&](const std::string& query) {
    return database.count("SELECT count(*) FROM search_index WHERE search_index MATCH '" + query +
                          "'");
  };
  EXPECT_EQ(matches("combat"), 1);
  EXPECT_EQ(matches("unreal"), 1);
  EXPECT_EQ(matches("raids"), 1);
  EXPECT_EQ(matches("riot"), 2);
  database.exec("UPDATE jobs SET title = 'Tools Engineer', data = '{}' WHERE id = 'j1'");
  EXPECT_EQ(matches("combat"), 0);
  EXPECT_EQ(matches("tools"), 1);
  EXPECT_EQ(database.count("SELECT count(*) FROM search_documents"), 2);
  database.exec("DELETE FROM jobs; DELETE FROM cover_letters;");
  EXPECT_EQ(matches("tools"), 0);
  EXPECT_EQ(database.count("SELECT count(*) FROM search_documents"), 0);
  EXPECT_EQ(database.count("SELECT count(*) FROM search_index"), 0);
}

}  // namespace
}  // namespace korvane::server
