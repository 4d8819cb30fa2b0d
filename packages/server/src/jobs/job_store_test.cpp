#include "jobs/job_store.hpp"

#include <gtest/gtest.h>

#include "storage/test_database.hpp"

namespace korvane::server {
namespace {

using testing::TestDatabase;

StoredJob job(std::string id, std::string description, std::optional<std::string> posted) {
  StoredJob stored;
  stored.id = std::move(id);
  stored.title = "Gameplay Programmer";
  stored.company = "Riot Games";
  stored.location = "Los Angeles";
  stored.posted_date = std::move(posted);
  stored.content_hash = content_hash_of(stored.title, stored.company, stored.location, description);
  stored.data = {{"description", description}};
  return stored;
}

UpsertCounts upsert(TestDatabase& database, const std::vector<StoredJob>& jobs,
                    const std::string& now) {
  auto counts =
      database->write([&](Connection& connection) { return upsert_jobs(connection, jobs, now); });
  EXPECT_TRUE(counts.has_value());
  return counts.value_or(UpsertCounts{});
}

TEST(JobStoreTest, UpsertsInPlaceAndKeepsWhatTheWorkspaceAdded) {
  TestDatabase database;
  auto first = upsert(database, {job("gh-1", "Build combat", std::nullopt)}, "2030-01-01");
  EXPECT_EQ(first.inserted, 1);
  database.exec(R"sql(
    INSERT INTO saved_jobs (job_id, saved_at) VALUES ('gh-1', 'd');
    UPDATE jobs SET match_score = 80,
      data = json_set(data, '$.enrichment', json('{"summary":"Hiring fast"}')) WHERE id = 'gh-1';
  )sql");

  // The same posting from another board, the same posting again, then a changed one.
  auto second = upsert(
      database,
      {job("lever-9", "Build  COMBAT", "2030-02-01"), job("gh-1", "Build combat", std::nullopt)},
      "2030-01-02");
  EXPECT_EQ(second.duplicates, 1);
  EXPECT_EQ(second.unchanged, 1);
  auto third =
      upsert(database, {job("gh-1", "Build combat and traversal", std::nullopt)}, "2030-01-03");
  EXPECT_EQ(third.updated, 1);

  EXPECT_EQ(database.count("SELECT count(*) FROM jobs"), 1);
  EXPECT_EQ(database.count("SELECT count(*) FROM saved_jobs"), 1);
  EXPECT_EQ(database.count("SELECT match_score FROM jobs"), 80);
  auto record = database->read([](Connection& connection) { return find_job(connection, "gh-1"); });
  ASSERT_TRUE(record && *record);
  EXPECT_EQ((**record)["description"], "Build combat and traversal");
  EXPECT_EQ((**record)["enrichment"]["summary"], "Hiring fast");
  // Without a date from the source the first sighting stays the posting date.
  EXPECT_EQ((**record)["postedDate"], "2030-01-01");
}

TEST(JobStoreTest, RecordsAreWrittenAsValidJsonWhateverTheText) {
  TestDatabase database;
  database.exec(R"sql(
    INSERT INTO jobs (id, title, company, location, remote, posted_date, created_at, updated_at)
    VALUES ('odd', 'Say "hi" \ tab	and' || char(10) || 'newline', 'Ünïcode ✓', 'Oslo', 1, 'p', 'c', 'u');
    INSERT INTO jobs (id, title, company, location, posted_date, data, created_at, updated_at,
                      match_score, match_details)
    VALUES ('rich', 'T', 'C', 'L', 'p', ' { "tags" : ["a"] } ', 'c', 'u', 86.6,
            '{"breakdown":{"skills":90},"summary":"Good"}');
  )sql");
  auto answer = database->read(
      [](Connection& connection) { return list_jobs_answer(connection, JobQuery{}); });
  ASSERT_TRUE(answer.has_value());
  const auto jobs = nlohmann::json::parse(*answer)["jobs"];
  ASSERT_EQ(jobs.size(), 2u);
  const auto& odd = jobs[0]["id"] == "odd" ? jobs[0] : jobs[1];
  const auto& rich = jobs[0]["id"] == "odd" ? jobs[1] : jobs[0];
  EXPECT_EQ(odd["title"], "Say \"hi\" \\ tab\tand\nnewline");
  EXPECT_EQ(odd["company"], "Ünïcode ✓");
  EXPECT_EQ(odd["remote"], true);
  EXPECT_FALSE(odd.contains("experienceLevel"));
  EXPECT_EQ(rich["tags"], nlohmann::json({"a"}));
  EXPECT_EQ(rich["matchScore"], 87);
  EXPECT_EQ(rich["breakdown"]["skills"], 90);
  EXPECT_EQ(rich["matchSummary"], "Good");
  auto one = database->read([](Connection& connection) { return find_job(connection, "rich"); });
  ASSERT_TRUE(one && *one);
  EXPECT_EQ(**one, rich);
}

}  // namespace
}  // namespace korvane::server
