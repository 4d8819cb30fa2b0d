/*
 * Runs a real server and checks over HTTP how the user profile is merged and validated, and how
 * the statistics endpoints count what the database holds. Both fixtures start a server and mint a
 * key in SetUp, and the tests make their calls with that key. The profile tests write and read
 * through the same route. The statistics tests also seed rows with SQL, which gives them exact
 * dates, scores and states, and then compare the totals the API reports.
 */
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

class ProfileTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
  }
  // The status is not checked here, so a failed read shows up only as a wrong record in the
  // calling test.
  json profile() { return get_as(key, "/api/user/profile").json(); }
  std::string key;
};

TEST_F(ProfileTest, FreshProfileHasTheRecordDefaults) {
  // The whole object is compared, so an extra key fails as surely as a missing one: a profile that
  // was never saved has no createdAt, and its lists are empty arrays, not null. The parentheses
  // around json{...} keep the macro from splitting its argument at the commas inside the braces.
  EXPECT_EQ(profile(), (json{{"id", "default"},
                             {"name", ""},
                             {"technicalSkills", json::array()},
                             {"softSkills", json::array()},
                             {"gamingExperience", json::object()},
                             {"careerGoals", json::object()}}));
}

TEST_F(ProfileTest, PartialUpdatesMergeAndBlankRemoves) {
  // The first save fills text, list and nested fields, so that the second one has something to
  // leave alone. The extra pair of braces around the shipped title makes a list holding one
  // object; with one pair fewer it would be the object itself.
  ASSERT_EQ(send_as(key, "PUT", "/api/user/profile",
                    {{"name", "Alex Rivera"},
                     {"currentRole", "Gameplay Programmer"},
                     {"phone", "+1 555 0100"},
                     {"technicalSkills", {"C++", "Unreal Engine"}},
                     {"gamingExperience",
                      {{"experienceLevel", "senior"},
                       {"specializations", {"gameplay-programming"}},
                       {"shippedTitles", {{{"name", "Skyforge"}, {"teamSize", 40}}}}}},
                     {"careerGoals",
                      {{"remotePreference", "hybrid"},
                       {"salaryRange", {{"min", 70000}, {"max", 90000}, {"currency", "EUR"}}}}}})
                .status,
            200);
  // Covers three cases in one update: a new field is added, a stored one is blanked with an empty
  // string, and null is sent for a field that was never set, which must be accepted as well.
  auto updated = send_as(key, "PUT", "/api/user/profile",
                         {{"location", "Montréal"}, {"phone", ""}, {"currentCompany", nullptr}});
  ASSERT_EQ(updated.status, 200) << updated.body;
  const auto record = profile();
  EXPECT_EQ(record["name"], "Alex Rivera");
  EXPECT_EQ(record["location"], "Montréal");
  // A blanked field has to disappear, not stay as an empty string. The check uses contains because
  // record is const, and operator[] on a const json must not be given a missing key.
  EXPECT_FALSE(record.contains("phone"));
  // The second update did not mention the skills or the nested objects, so they must come back as
  // first saved.
  EXPECT_EQ(record["technicalSkills"], json({"C++", "Unreal Engine"}));
  EXPECT_EQ(record["gamingExperience"]["shippedTitles"][0]["name"], "Skyforge");
  EXPECT_EQ(record["careerGoals"]["salaryRange"]["currency"], "EUR");
  EXPECT_FALSE(record["createdAt"].get<std::string>().empty());
}

TEST_F(ProfileTest, InvalidProfilesAreRefusedByField) {
  // Stores a known name first, so the last check can tell a refused update from one that was
  // partly applied.
  ASSERT_EQ(send_as(key, "PUT", "/api/user/profile", {{"name", "Kept"}}).status, 200);
  static const struct {
    json body;
    // Text that the error message must contain: usually the dotted path of the field, with list
    // positions as numbers, as in gamingExperience.shippedTitles.0.teamSize. For a bad
    // specialization it is the offending value, juggling, since the other item in that list is
    // valid.
    const char* field;
  } cases[] = {
      {{{"email", "not-an-address"}}, "email"},
      {{{"yearsExperience", 81}}, "yearsExperience"},
      {{{"yearsExperience", "5"}}, "yearsExperience"},
      {{{"technicalSkills", {"C++", 3}}}, "technicalSkills"},
      {{{"name", std::string(400, 'n')}}, "name"},
      {{{"nickname", "Al"}}, "nickname"},
      {{{"gamingExperience", {{"experienceLevel", "wizard"}}}}, "gamingExperience.experienceLevel"},
      {{{"gamingExperience", {{"specializations", {"game-design", "juggling"}}}}}, "juggling"},
      {{{"gamingExperience", {{"shippedTitles", {{{"name", "X"}, {"teamSize", -1}}}}}}},
       "gamingExperience.shippedTitles.0.teamSize"},
      {{{"careerGoals", {{"remotePreference", "anywhere"}}}}, "careerGoals.remotePreference"},
      {{{"careerGoals", {{"salaryRange", {{"min", 10}}}}}}, "careerGoals.salaryRange"},
      {{{"careerGoals", {{"salaryRange", {{"min", 10}, {"max", 5}}}}}}, "careerGoals.salaryRange"},
      {{{"careerGoals", "remote"}}, "careerGoals"},
  };
  for (const auto& c : cases) {
    auto answer = send_as(key, "PUT", "/api/user/profile", c.body);
    EXPECT_EQ(answer.status, 400) << c.body.dump();
    // The default of an empty string makes a reply without a message fail this search instead of
    // throwing.
    EXPECT_NE(answer.json().value("message", "").find(c.field), std::string::npos)
        << c.body.dump() << " -> " << answer.body;
  }
  // One of the refused bodies carried a name of 400 characters, so this also shows that it did not
  // replace the stored one.
  EXPECT_EQ(profile()["name"], "Kept");
}

class StatsTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
  }
  // Returns the data member of the reply. The status check is an EXPECT because ASSERT macros can
  // only be used in functions that return void; after a failure the test therefore carries on with
  // whatever came back.
  json dashboard() {
    auto answer = get_as(key, "/api/stats/dashboard");
    EXPECT_EQ(answer.status, 200);
    return answer.json()["data"];
  }
  std::string key;
};

TEST_F(StatsTest, EmptyWorkspaceHasEveryPathAtZero) {
  const auto stats = dashboard();
  for (const char* part : {"profile", "jobs", "resumes", "coverLetters", "portfolio", "interviews",
                           "skills", "gamification", "ai", "automation"}) {
    // Each section must be an object even with no data, so a client can read nested values without
    // testing for the section first.
    EXPECT_TRUE(stats[part].is_object()) << part;
  }
  EXPECT_EQ(stats["profile"]["completeness"], 0.0);
  EXPECT_EQ(stats["jobs"],
            (json{{"saved", 0}, {"applied", 0}, {"interviewing", 0}, {"offered", 0}}));
  // With no rows there is no date and no average, so these are null, while plain counts are 0. A
  // score of 0 would read as a real result.
  EXPECT_TRUE(stats["resumes"]["lastUpdated"].is_null());
  EXPECT_TRUE(stats["interviews"]["averageScore"].is_null());
  EXPECT_EQ(stats["gamification"]["level"], 1);
  EXPECT_EQ(stats["automation"]["recentRuns"], json::array());
}

TEST_F(StatsTest, AFinishedSetupCountsAsACompleteProfile) {
  // What the first-run setup saves: the name, then the local model.
  ASSERT_EQ(send_as(key, "PUT", "/api/user/profile", {{"name", "Ada"}}).status, 200);
  // A name alone gives 0.4. The next step adds a model endpoint with an empty model name and
  // expects 0.6, so the endpoint counts without a name.
  EXPECT_EQ(dashboard()["profile"]["completeness"], 0.4);
  ASSERT_EQ(send_as(key, "PUT", "/api/settings/api-keys",
                    {{"localModelEndpoint", "http://localhost:11434/v1"}, {"localModelName", ""}})
                .status,
            200);
  // The comparison is exact. Adding 0.4 and 0.2 as doubles gives 0.6000000000000001, so a raw sum
  // of that kind would fail here.
  EXPECT_EQ(dashboard()["profile"]["completeness"], 0.6);
}

TEST_F(StatsTest, CountsFollowTheWorkspace) {
  // The SQL text is cut in two to splice in the server's own current date as the last active day.
  // With that date the seeded streak of 4 is still running when the profile update below counts as
  // an action. The interview rows include one without a score, and the runs include one dated now
  // and one far in the future, to test the edges of the averages and of the daily count.
  exec_sql(R"sql(
    INSERT INTO jobs (id, title, company, location, posted_date, created_at, updated_at) VALUES
      ('j1', 'Gameplay Programmer', 'Riot', 'LA', '2030-01-01', '2030-01-01', '2030-01-01'),
      ('j2', 'Level Designer', 'Ubisoft', 'Montreal', '2030-01-01', '2030-01-01', '2030-01-01'),
      ('j3', 'Producer', 'Supercell', 'Helsinki', '2030-01-01', '2030-01-01', '2030-01-01');
    INSERT INTO saved_jobs (job_id, saved_at) VALUES ('j1', '2030-01-01'), ('j2', '2030-01-01');
    INSERT INTO job_applications (id, job_id, status, applied_at, updated_at) VALUES
      ('a1', 'j1', 'applied', '2030-01-01', '2030-01-01'),
      ('a2', 'j2', 'interviewing', '2030-01-01', '2030-01-01'),
      ('a3', 'j3', 'offered', '2030-01-01', '2030-01-01');
    INSERT INTO resumes (id, name, created_at, updated_at) VALUES
      ('r1', 'Main', '2030-01-01', '2030-01-02T00:00:00.000Z'), ('r2', 'Alt', '2030-01-01', '2030-01-01');
    INSERT INTO cover_letters (id, company, position, created_at, updated_at) VALUES
      ('c1', 'Riot', 'Programmer', '2030-01-01', '2030-01-01');
    INSERT INTO portfolios (id, created_at, updated_at) VALUES ('p', '2030-01-01', '2030-01-01');
    INSERT INTO portfolio_projects (id, portfolio_id, title, description, created_at, updated_at)
      VALUES ('pp1', 'p', 'Mod', 'A mod', '2030-01-01', '2030-01-01');
    INSERT INTO interview_sessions (id, studio_id, status, score, started_at, created_at, updated_at)
      VALUES ('i1', 's', 'completed', 80, '2030-01-01', '2030-01-01', '2030-01-01'),
             ('i2', 's', 'completed', 65, '2030-01-01', '2030-01-01', '2030-01-01'),
             ('i3', 's', 'active', NULL, '2030-01-01', '2030-01-01', '2030-01-01');
    INSERT INTO skill_mappings (id, game_expression, transferable_skill, created_at, updated_at)
      VALUES ('s1', 'Raid leading', 'Leadership', '2030-01-01', '2030-01-01');
    INSERT INTO gamification_progress (id, xp, current_streak, last_active_date, updated_at)
      VALUES ('default', 300, 4, ')sql" + server_today(key) + R"sql(', '2030-01-01');
    INSERT INTO achievements (id, name, unlocked_at) VALUES ('first', 'First', '2030-01-01'),
      ('locked', 'Locked', NULL);
    INSERT INTO chat_sessions (id, created_at, updated_at) VALUES ('cs', '2030-01-01', '2030-01-01');
    INSERT INTO chat_messages (id, session_id, role, content, created_at) VALUES
      ('m1', 'cs', 'user', 'hi', '2030-01-01'), ('m2', 'cs', 'assistant', 'hello', '2030-01-01');
    INSERT INTO automation_runs (id, type, status, created_at, updated_at) VALUES
      ('run-0001', 'scrape', 'success', '2020-01-01T00:00:00.000Z', '2020-01-01'),
      ('run-0002', 'job_apply', 'error', '2020-01-02T00:00:00.000Z', '2020-01-02'),
      ('run-0003', 'scrape', 'success', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), '2030-01-01'),
      ('run-0004', 'email', 'running', '2099-01-01T00:00:00.000Z', '2099-01-01');
  )sql");
  // This has to come after the inserts, since the badges it unlocks depend on those rows, and
  // before the dashboard is read, since it changes the XP and achievement totals.
  ASSERT_EQ(send_as(key, "PUT", "/api/user/profile",
                    {{"name", "Alex"}, {"email", "a@b.co"}, {"location", "Lyon"}})
                .status,
            200);
  const auto stats = dashboard();
  EXPECT_EQ(stats["profile"]["completeness"], 0.5);
  // Applied counts all three applications whatever their state, while interviewing and offered
  // count only their own. The career endpoint below splits the same rows by status, so there
  // applied is 1.
  EXPECT_EQ(stats["jobs"],
            (json{{"saved", 2}, {"applied", 3}, {"interviewing", 1}, {"offered", 1}}));
  EXPECT_EQ(stats["resumes"]["count"], 2);
  EXPECT_EQ(stats["resumes"]["lastUpdated"], "2030-01-02T00:00:00.000Z");
  EXPECT_EQ(stats["coverLetters"]["count"], 1);
  EXPECT_EQ(stats["portfolio"]["projectCount"], 1);
  // The active session has no score: it counts towards the 3 sessions but not the average, which
  // is (80 + 65) / 2 = 72.5.
  EXPECT_EQ(stats["interviews"], (json{{"totalSessions", 3}, {"averageScore", 72.5}}));
  EXPECT_EQ(stats["skills"]["mappedCount"], 1);
  // The profile update is an action: it unlocks the badges the rows above already earn
  // (first application +25 XP, a three-day streak +30 XP).
  EXPECT_EQ(stats["gamification"],
            (json{{"level", 3}, {"xp", 355}, {"achievements", 3}, {"streak", 4}}));
  EXPECT_EQ(stats["ai"], (json{{"chatMessages", 2}, {"chatSessions", 1}}));
  EXPECT_EQ(stats["automation"]["totalRuns"], 4);
  EXPECT_EQ(stats["automation"]["successfulRuns"], 2);
  // Two successes out of four runs. The running one is part of the divisor; leaving it out would
  // give 66.7.
  EXPECT_EQ(stats["automation"]["successRate"], 50.0);
  // Only run-0003, stamped with the current time, is from today. The run dated 2099 must not
  // count, so a test for "since midnight" alone would give 2.
  EXPECT_EQ(stats["automation"]["todayRuns"], 1);
  EXPECT_EQ(stats["automation"]["recentRuns"][0]["id"], "run-0004");
  // The creation time comes from the database clock and cannot be known here, so it is compared
  // with itself. The check still fixes the other values and the exact set of keys.
  EXPECT_EQ(stats["automation"]["recentRuns"][1],
            (json{{"id", "run-0003"},
                  {"type", "scrape"},
                  {"status", "success"},
                  {"createdAt", stats["automation"]["recentRuns"][1]["createdAt"]}}));

  const auto career = get_as(key, "/api/stats/career").json()["data"];
  EXPECT_EQ(career["applications"]["byStatus"],
            (json{{"applied", 1}, {"interviewing", 1}, {"offered", 1}}));
  EXPECT_EQ(career["interviews"]["bestScore"], 80.0);
  EXPECT_EQ(career["nextLevelXp"], 500);
}

TEST_F(StatsTest, WeeklyActivityCoversSevenDaysEndingToday) {
  // The first read supplies the server's own idea of today, which the seeded event then uses, so
  // the test does not depend on its own clock or time zone.
  const auto weekly = get_as(key, "/api/stats/weekly").json()["data"];
  ASSERT_EQ(weekly["days"].size(), 7u);
  EXPECT_EQ(weekly["days"][6]["date"], weekly["to"]);
  exec_sql("INSERT INTO activity_events (action, xp, created_at) VALUES ('job_saved', 15, '" +
           weekly["to"].get<std::string>() + "T08:00:00.000Z'), ('old', 99, '2000-01-01')");
  const auto after = get_as(key, "/api/stats/weekly").json()["data"];
  // The last of the seven days is today, so the 15 XP lands at index 6. The event from 2000 lies
  // outside the week and must add neither its 99 XP nor an action.
  EXPECT_EQ(after["days"][6]["xpEarned"], 15);
  EXPECT_EQ(after["totals"]["actions"], 1);
}

}  // namespace
}  // namespace korvane::server::testing
