#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

// Three jobs as a refresh stores them: columns plus the record's other members in data.
constexpr const char* catalogue = R"sql(
INSERT INTO jobs (id, title, company, location, remote, job_type, experience_level, studio_type,
                  source, posted_date, data, created_at, updated_at) VALUES
  ('gh-riot-1', 'Senior Gameplay Programmer', 'Riot Games', 'Los Angeles, CA', 0, 'full-time',
   'senior', 'AAA', 'greenhouse', '2030-01-03T00:00:00.000Z',
   '{"description":"Build combat in Unreal Engine with C++.","technologies":["C++","Unreal Engine"],
     "platforms":["PC"],"gameGenres":["Shooter"],"requirements":["C++"],"tags":[]}',
   '2030-01-03', '2030-01-03'),
  ('lever-sc-2', 'Level Designer', 'Supercell', 'Remote', 1, 'contract', 'mid', 'Mobile',
   'lever', '2030-01-02T00:00:00.000Z',
   '{"description":"Design levels for a mobile puzzle game.","technologies":["Unity"],
     "platforms":["Mobile"],"gameGenres":["Puzzle"],"requirements":[],"tags":["Design"]}',
   '2030-01-02', '2030-01-02'),
  ('wd-ubi-3', 'QA Tester', 'Ubisoft', 'Montreal, QC', 0, 'full-time', NULL, 'AAA',
   'workday', '2030-01-01T00:00:00.000Z', '{"description":"Test builds.","tags":[]}',
   '2030-01-01', '2030-01-01');
)sql";

class JobsTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
    exec_sql(catalogue);
  }
  std::vector<std::string> listed(const std::string& query) {
    auto answer = get_as(key, "/api/jobs" + query);
    EXPECT_EQ(answer.status, 200) << query << " -> " << answer.body;
    const auto body = answer.json();
    std::vector<std::string> ids;
    for (const auto& job : body["jobs"]) ids.push_back(job["id"]);
    return ids;
  }
  json stats() { return get_as(key, "/api/stats/dashboard").json()["data"]; }
  std::string key;
};

TEST_F(JobsTest, ListsTheWholeCatalogueNewestFirstAsJobRecords) {
  const auto jobs = get_as(key, "/api/jobs").json()["jobs"];
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0]["id"], "gh-riot-1");
  EXPECT_EQ(jobs[0]["remote"], false);
  EXPECT_EQ(jobs[0]["type"], "full-time");
  EXPECT_EQ(jobs[0]["experienceLevel"], "senior");
  EXPECT_EQ(jobs[0]["platforms"], json({"PC"}));
  EXPECT_EQ(jobs[0]["postedDate"], "2030-01-03T00:00:00.000Z");
  EXPECT_EQ(jobs[1]["remote"], true);
  EXPECT_FALSE(jobs[2].contains("experienceLevel"));
  EXPECT_FALSE(jobs[2].contains("matchScore"));
}

TEST_F(JobsTest, FiltersByQuery) {
  static const struct {
    const char* query;
    std::vector<std::string> ids;
  } cases[] = {
      {"?search=UNREAL", {"gh-riot-1"}},
      {"?search=supercell", {"lever-sc-2"}},
      {"?location=montreal", {"wd-ubi-3"}},
      {"?remote=true", {"lever-sc-2"}},
      {"?experienceLevel=all&studioType=AAA", {"gh-riot-1", "wd-ubi-3"}},
      {"?platform=Mobile", {"lever-sc-2"}},
      {"?genre=Shooter", {"gh-riot-1"}},
      {"?source=workday", {"wd-ubi-3"}},
      {"?limit=1&offset=1", {"lever-sc-2"}},
      {"?unknown=ignored", {"gh-riot-1", "lever-sc-2", "wd-ubi-3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(listed(c.query), c.ids) << c.query;
}

TEST_F(JobsTest, RefusesBadFiltersByName) {
  static const struct {
    const char* query;
    const char* field;
  } cases[] = {{"?remote=maybe", "remote"},
               {"?experienceLevel=guru", "experienceLevel"},
               {"?platform=Amiga", "platform"},
               {"?limit=0", "limit"},
               {"?offset=-2", "offset"}};
  for (const auto& c : cases) {
    auto answer = get_as(key, std::string("/api/jobs") + c.query);
    EXPECT_EQ(answer.status, 400) << c.query;
    EXPECT_NE(answer.json().value("message", "").find(c.field), std::string::npos) << answer.body;
  }
}

TEST_F(JobsTest, ReadsOneJobAndAnswers404ForUnknownIds) {
  const auto job = get_as(key, "/api/jobs/lever-sc-2");
  ASSERT_EQ(job.status, 200);
  EXPECT_EQ(job.json()["title"], "Level Designer");
  EXPECT_EQ(job.json()["tags"], json({"Design"}));
  const auto missing = get_as(key, "/api/jobs/nope");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.json()["message"], "Job not found");
}

TEST_F(JobsTest, SavingIsIdempotentAndRecordedOnce) {
  auto saved = send_as(key, "POST", "/api/jobs/save", {{"jobId", "gh-riot-1"}});
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(saved.json()["alreadySaved"], false);
  EXPECT_EQ(saved.json()["xpAwarded"], 15);  // 5 for the job, 10 for the first-save badge
  auto again = send_as(key, "POST", "/api/jobs/save", {{"jobId", "gh-riot-1"}});
  EXPECT_EQ(again.json()["alreadySaved"], true);
  EXPECT_EQ(again.json()["xpAwarded"], 0);

  const auto list = get_as(key, "/api/jobs/saved").json();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["jobId"], "gh-riot-1");
  EXPECT_EQ(list[0]["job"]["company"], "Riot Games");
  EXPECT_EQ(stats()["jobs"]["saved"], 1);
  EXPECT_EQ(stats()["gamification"]["xp"], 15);

  EXPECT_EQ(send("DELETE", "/api/jobs/save/gh-riot-1", "", bearer(key)).status, 200);
  EXPECT_EQ(get_as(key, "/api/jobs/saved").json(), json::array());
  EXPECT_EQ(send("DELETE", "/api/jobs/save/gh-riot-1", "", bearer(key)).status, 404);
  // Saving the same job again is recorded but earns nothing more.
  EXPECT_EQ(send_as(key, "POST", "/api/jobs/save", {{"jobId", "gh-riot-1"}}).json()["xpAwarded"],
            0);
}

TEST_F(JobsTest, ApplyingRecordsNotesOnceAndKeepsTheJob) {
  auto applied = send_as(key, "POST", "/api/jobs/apply",
                         {{"jobId", "lever-sc-2"}, {"notes", "Referred by Sam"}});
  ASSERT_EQ(applied.status, 200) << applied.body;
  EXPECT_EQ(applied.json()["status"], "applied");
  const auto list = get_as(key, "/api/jobs/applications").json();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["notes"], "Referred by Sam");
  EXPECT_EQ(list[0]["job"]["title"], "Level Designer");
  EXPECT_EQ(send_as(key, "POST", "/api/jobs/apply", {{"jobId", "lever-sc-2"}}).status, 409);
  EXPECT_EQ(stats()["jobs"]["applied"], 1);

  // The job leaves the catalogue; the application still shows what was applied to.
  exec_sql("DELETE FROM jobs WHERE id = 'lever-sc-2'");
  const auto after = get_as(key, "/api/jobs/applications").json();
  EXPECT_TRUE(after[0]["jobId"].is_null());
  EXPECT_EQ(after[0]["job"]["company"], "Supercell");
}

TEST_F(JobsTest, RefusesBadBodiesAndUnknownJobs) {
  static const struct {
    const char* path;
    json body;
    long status;
    const char* message_part;
  } cases[] = {
      {"/api/jobs/save", json::object(), 400, "jobId"},
      {"/api/jobs/save", {{"jobId", "  "}}, 400, "jobId"},
      {"/api/jobs/save", {{"jobId", 7}}, 400, "jobId"},
      {"/api/jobs/save", {{"jobId", "gh-riot-1"}, {"priority", 1}}, 400, "priority"},
      {"/api/jobs/save", {{"jobId", "missing"}}, 404, "Job not found"},
      {"/api/jobs/apply", {{"jobId", "gh-riot-1"}, {"notes", 3}}, 400, "notes"},
      {"/api/jobs/apply", {{"notes", "hi"}}, 400, "jobId"},
      {"/api/jobs/apply", {{"jobId", "missing"}}, 404, "Job not found"},
  };
  for (const auto& c : cases) {
    auto answer = send_as(key, "POST", c.path, c.body);
    EXPECT_EQ(answer.status, c.status) << c.path << " " << c.body.dump();
    EXPECT_NE(answer.json().value("message", "").find(c.message_part), std::string::npos)
        << answer.body;
  }
  EXPECT_EQ(send("POST", "/api/jobs/save", "[1]", bearer(key)).status, 400);
  EXPECT_EQ(stats()["jobs"],
            (json{{"saved", 0}, {"applied", 0}, {"interviewing", 0}, {"offered", 0}}));
}

TEST_F(JobsTest, RecommendsUnsavedJobsThatFitTheProfile) {
  ASSERT_EQ(send_as(key, "PUT", "/api/user/profile",
                    {{"technicalSkills", {"C++", "Unreal Engine"}},
                     {"gamingExperience", {{"experienceLevel", "senior"}}},
                     {"careerGoals", {{"preferredLocations", {"Los Angeles"}}}}})
                .status,
            200);
  auto recommendations = get_as(key, "/api/jobs/recommendations").json()["recommendations"];
  ASSERT_EQ(recommendations.size(), 3u);
  EXPECT_EQ(recommendations[0]["id"], "gh-riot-1");
  EXPECT_EQ(recommendations[0]["matchScore"], 100);
  EXPECT_EQ(recommendations[0]["breakdown"],
            (json{{"skills", 100}, {"experience", 100}, {"location", 100}}));
  EXPECT_EQ(recommendations[0]["matchSource"], "profile");
  EXPECT_GT(recommendations[0]["matchScore"], recommendations[1]["matchScore"]);

  ASSERT_EQ(send_as(key, "POST", "/api/jobs/save", {{"jobId", "gh-riot-1"}}).status, 200);
  recommendations = get_as(key, "/api/jobs/recommendations?limit=1").json()["recommendations"];
  ASSERT_EQ(recommendations.size(), 1u);
  EXPECT_NE(recommendations[0]["id"], "gh-riot-1");
  EXPECT_EQ(get_as(key, "/api/jobs/recommendations?limit=99").status, 400);
}

}  // namespace
}  // namespace korvane::server::testing
