#include "jobs/job_archive.hpp"

#include <gtest/gtest.h>

#include <array>

#include "jobs/job_store.hpp"
#include "storage/change_counters.hpp"
#include "storage/test_database.hpp"

namespace korvane::server {
namespace {

using testing::TestDatabase;

// Jobs last listed on the given days; "legacy" predates last_seen_at (its update stands in).
constexpr const char* jobs_fixture = R"sql(
INSERT INTO jobs (id, title, company, location, posted_date, created_at, updated_at, last_seen_at)
VALUES
  ('fresh', 'Fresh', 'A', 'X', '2030-03-01', '2030-01-01', '2030-01-01', '2030-03-01T00:00:00.000Z'),
  ('stale', 'Stale', 'B', 'X', '2030-02-01', '2030-01-01', '2030-01-01', '2030-01-10T00:00:00.000Z'),
  ('saved', 'Saved', 'C', 'X', '2030-01-30', '2030-01-01', '2030-01-01', '2030-01-05T00:00:00.000Z'),
  ('applied', 'Applied', 'D', 'X', '2030-01-29', '2030-01-01', '2030-01-01', '2030-01-05T00:00:00.000Z'),
  ('legacy', 'Legacy', 'E', 'X', '2030-01-28', '2030-01-01', '2030-01-02T00:00:00.000Z', NULL);
INSERT INTO saved_jobs (job_id, saved_at) VALUES ('saved', '2030-01-06');
INSERT INTO job_applications (id, job_id, applied_at, updated_at)
  VALUES ('application-1', 'applied', '2030-01-06', '2030-01-06');
)sql";

std::vector<std::string> listed(TestDatabase& database) {
  auto answer = database->read(
      [](Connection& connection) { return list_jobs_answer(connection, JobQuery{}); });
  if (!answer) throw std::runtime_error(answer.error().message());
  const auto body = nlohmann::json::parse(*answer);
  std::vector<std::string> ids;
  for (const auto& job : body["jobs"]) ids.push_back(job["id"]);
  return ids;
}

ArchiveSweep sweep(TestDatabase& database, const char* cutoff) {
  auto swept = database->write([&](Connection& connection) {
    return sweep_stale_jobs(connection, cutoff, "2030-03-02T00:00:00.000Z");
  });
  EXPECT_TRUE(swept.has_value()) << cutoff;
  return swept.value_or(ArchiveSweep{});
}

TEST(JobArchiveTest, StaleJobsLeaveTheListButNothingTheUserTouched) {
  TestDatabase database;
  database.exec(jobs_fixture);
  const auto swept = sweep(database, "2030-02-01T00:00:00.000Z");
  EXPECT_EQ(swept.archived, 2);  // stale and legacy
  EXPECT_EQ(listed(database), (std::vector<std::string>{"fresh", "saved", "applied"}));
  EXPECT_EQ(database.count("SELECT count(*) FROM jobs"), 5);
  auto stale = database->read([](Connection& connection) { return find_job(connection, "stale"); });
  ASSERT_TRUE(stale.has_value() && stale->has_value());
  EXPECT_EQ((**stale)["archivedAt"], "2030-03-02T00:00:00.000Z");
  EXPECT_EQ(sweep(database, "2030-02-01T00:00:00.000Z").archived, 0);
}

TEST(JobArchiveTest, SavingOrApplyingBringsAnArchivedJobBack) {
  TestDatabase database;
  database.exec(jobs_fixture);
  sweep(database, "2030-02-01T00:00:00.000Z");
  database.exec("INSERT INTO saved_jobs (job_id, saved_at) VALUES ('stale', '2030-03-03')");
  database.exec(
      "INSERT INTO job_applications (id, job_id, applied_at, updated_at) "
      "VALUES ('application-2', 'legacy', '2030-03-03', '2030-03-03')");
  EXPECT_EQ(listed(database),
            (std::vector<std::string>{"fresh", "stale", "saved", "applied", "legacy"}));
}

TEST(JobArchiveTest, ALongerPeriodRestoresJobsListedWithinIt) {
  TestDatabase database;
  database.exec(jobs_fixture);
  sweep(database, "2030-02-01T00:00:00.000Z");
  const auto restored = sweep(database, "2030-01-08T00:00:00.000Z");
  EXPECT_EQ(restored.restored, 1);
  EXPECT_EQ(listed(database), (std::vector<std::string>{"fresh", "stale", "saved", "applied"}));
}

TEST(JobArchiveTest, AListingAgainUnarchivesAndDuplicatesCountAsListed) {
  TestDatabase database;
  database.exec(jobs_fixture);
  database.exec("UPDATE jobs SET content_hash = 'hash-' || id");
  sweep(database, "2030-02-01T00:00:00.000Z");
  StoredJob again{.id = "stale", .title = "Stale", .company = "B", .location = "X",
                  .content_hash = "hash-stale"};
  StoredJob elsewhere{.id = "other-board-legacy", .title = "Legacy", .company = "E",
                      .location = "X", .content_hash = "hash-legacy"};
  auto counts = database->write([&](Connection& connection) {
    return upsert_jobs(connection, {again, elsewhere}, "2030-03-05T00:00:00.000Z");
  });
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->duplicates, 1);
  EXPECT_EQ(database.count("SELECT count(*) FROM jobs WHERE archived_at IS NOT NULL"), 0);
  EXPECT_EQ(sweep(database, "2030-03-01T00:00:00.000Z").archived, 0);
}

// Both ways of reading a generation: inside a read, and the database's own kept counters,
// which are read again only when a commit landed. Writes come through the same database and
// through a second one on the same file, as another process would make them.
TEST(ChangeCountersTest, EveryWriteToACountedTableMovesItsGeneration) {
  TestDatabase database;
  auto other = std::move(*Database::open(database.folder() / "korvane.db", 1));
  static constexpr std::array<std::string_view, 2> tables{"jobs", "saved_jobs"};
  const auto in_a_read = [&] {
    return *database->read(
        [](Connection& connection) { return change_generation(connection, tables); });
  };
  const auto kept = [&] { return *database->generation(tables); };
  const auto through_other = [&](const char* sql) {
    ASSERT_TRUE(other->write([&](Connection& connection) { return connection.exec(sql); }));
  };
  struct Write {
    const char* sql;
    bool from_other;
  };
  static const Write writes[] = {
      {"INSERT INTO jobs (id, title, company, location, posted_date, created_at, updated_at) "
       "VALUES ('j', 'T', 'C', 'L', 'd', 'd', 'd')",
       false},
      {"UPDATE jobs SET title = 'T2'", true},
      {"INSERT INTO saved_jobs (job_id, saved_at) VALUES ('j', 'd')", false},
      {"DELETE FROM saved_jobs", true},
      {"DELETE FROM jobs", false},
  };
  auto before = in_a_read();
  EXPECT_EQ(kept(), before);
  for (const auto& write : writes) {
    if (write.from_other) {
      through_other(write.sql);
    } else {
      database.exec(write.sql);
    }
    const auto after = in_a_read();
    EXPECT_GT(after, before) << write.sql;
    EXPECT_EQ(kept(), after) << write.sql;
    before = after;
  }
  database.exec("UPDATE jobs SET title = 'none matches' WHERE id = 'missing'");
  database.exec("INSERT INTO resumes (id, created_at, updated_at) VALUES ('r', 'd', 'd')");
  EXPECT_EQ(in_a_read(), before);
  EXPECT_EQ(kept(), before);
  static constexpr std::array<std::string_view, 1> uncounted{"resumes"};
  EXPECT_FALSE(
      database
          ->read([](Connection& connection) { return change_generation(connection, uncounted); })
          .has_value());
  EXPECT_FALSE(database->generation(uncounted).has_value());
}

}  // namespace
}  // namespace korvane::server
