/*
 * Checks how user actions turn into XP, badges, streaks, daily challenges and summaries. The
 * fixture starts a server with six jobs in its database; tests act through the API with save(),
 * award() and claim(), then read the result back through data() and progress(). Expected totals
 * add up over a test, so inserting an action in the middle changes the numbers after it. States
 * that need another day are written straight into the database, with dates derived from the
 * server's own idea of today.
 */
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

class GamificationTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
    std::string rows;
    // Builds one VALUES list, "('j1', ...),('j2', ...)", with a comma before all rows but the
    // first. Challenge goals go up to 5 and a job counts once, so the tests need at least five
    // different jobs.
    for (int n = 1; n <= 6; ++n) {
      rows += (n == 1 ? "" : ",") + std::string("('j") + std::to_string(n) +
              "', 'Designer', 'Studio', 'Remote', 'd', 'd', 'd')";
    }
    exec_sql(
        "INSERT INTO jobs (id, title, company, location, posted_date, created_at, "
        "updated_at) VALUES " +
        rows);
  }
  // Unwraps the "data" member. The status check is an EXPECT because ASSERT cannot be used in a
  // function that returns a value; on a bad status the helper therefore carries on and parses the
  // body.
  json data(const std::string& path) {
    auto answer = get_as(key, path);
    EXPECT_EQ(answer.status, 200) << path << " -> " << answer.body;
    return answer.json()["data"];
  }
  json progress() { return data("/api/gamification/progress"); }
  HttpResult award(const json& body) {
    return send_as(key, "POST", "/api/gamification/award-xp", body);
  }
  void save(const std::string& job) {
    ASSERT_EQ(send_as(key, "POST", "/api/jobs/save", {{"jobId", job}}).status, 200);
  }
  HttpResult claim(const std::string& id) {
    return send("POST", "/api/gamification/challenges/" + id + "/complete", "", bearer(key));
  }
  std::string key;
};

TEST_F(GamificationTest, ActionsMoveXpStreakAchievementsAndHistory) {
  const auto fresh = progress();
  EXPECT_EQ(fresh["xp"], 0);
  EXPECT_EQ(fresh["level"], 1);
  EXPECT_EQ(fresh["xpForNextLevel"], 100);
  EXPECT_EQ(fresh["stats"]["actionHistory"], json::array());

  save("j1");
  ASSERT_EQ(send_as(key, "POST", "/api/jobs/apply", {{"jobId", "j2"}}).status, 200);
  const auto after = progress();
  // 5 for the save, 10 for the first-save badge, 25 for the application and 25 for its badge.
  EXPECT_EQ(after["xp"], 65);
  EXPECT_EQ(after["achievements"], json({"first-save", "first-application"}));
  EXPECT_EQ(after["currentStreak"], 1);
  EXPECT_EQ(after["longestStreak"], 1);
  EXPECT_EQ(after["stats"]["savedJobs"], 1);
  EXPECT_EQ(after["stats"]["jobApplications"], 1);
  std::vector<std::string> actions;
  // A badge has its own entry directly after the action that earned it, so two actions leave four
  // entries in a fixed order.
  for (const auto& entry : after["stats"]["actionHistory"]) {
    actions.push_back(entry["action"]);
    EXPECT_FALSE(entry["timestamp"].get<std::string>().empty());
  }
  EXPECT_EQ(actions, (std::vector<std::string>{"job_saved", "achievement_unlocked", "job_applied",
                                               "achievement_unlocked"}));

  const auto stats = get_as(key, "/api/stats/dashboard").json()["data"]["gamification"];
  // Compares the whole object, so an extra or missing member fails the test as well as a wrong
  // value.
  EXPECT_EQ(stats, (json{{"level", 1}, {"xp", 65}, {"achievements", 2}, {"streak", 1}}));
  const auto achievements = data("/api/gamification/achievements");
  ASSERT_FALSE(achievements.empty());
  EXPECT_EQ(achievements[0]["id"], "first-save");
  EXPECT_EQ(achievements[0]["unlocked"], true);
  EXPECT_TRUE(achievements[0].contains("unlockedAt"));
  EXPECT_EQ(achievements[1]["unlocked"], false);
}

TEST_F(GamificationTest, StreaksFollowCalendarDays) {
  // Active yesterday on a two-day streak: today's first action makes three.
  const auto today = server_today(key);
  exec_sql(
      "INSERT INTO gamification_progress (id, xp, current_streak, longest_streak, "
      "last_active_date, updated_at) VALUES ('default', 0, 2, 2, date('" +
      today + "', '-1 day'), 'd')");
  // Yesterday's activity still counts before anything is done today, so the streak reads 2 and not
  // 0.
  EXPECT_EQ(progress()["currentStreak"], 2);
  save("j1");
  // Kept in a variable because find() and end() below must work on the same object; two calls to
  // progress() would give iterators into different ones.
  auto now = progress();
  EXPECT_EQ(now["currentStreak"], 3);
  EXPECT_EQ(now["longestStreak"], 3);
  EXPECT_NE(std::ranges::find(now["achievements"], "streak-3"), now["achievements"].end());
  save("j2");  // a second action the same day does not move it
  EXPECT_EQ(progress()["currentStreak"], 3);

  // A missed day breaks it: shown as 0, and the next action starts again at 1.
  exec_sql(
      "UPDATE gamification_progress SET last_active_date = date('" + today +
      "', '-2 day'), current_streak = 5, longest_streak = 5");
  // The row still holds 5. The 0 is worked out on reading from the age of the last active day, and
  // the dashboard has to agree with it.
  EXPECT_EQ(progress()["currentStreak"], 0);
  EXPECT_EQ(get_as(key, "/api/stats/dashboard").json()["data"]["gamification"]["streak"], 0);
  save("j3");
  EXPECT_EQ(progress()["currentStreak"], 1);
  // A restart lowers the current streak but must leave the record alone.
  EXPECT_EQ(progress()["longestStreak"], 5);
}

TEST_F(GamificationTest, AwardsAreValidatedAndPipelineOnesCountOncePerDay) {
  // Pairs a bad body with the field its message must name. The amount is tied to the reason: 15 is
  // accepted for pipeline_job_search further down, so 16 is refused, as is 15 sent as text.
  // Unknown reasons and unknown fields are refused too.
  static const struct {
    json body;
    const char* field;
  } refused[] = {
      {{{"reason", "pipeline_job_search"}}, "amount"},
      {{{"amount", 15}}, "reason"},
      {{{"amount", 16}, {"reason", "pipeline_job_search"}}, "amount"},
      {{{"amount", "15"}, {"reason", "pipeline_job_search"}}, "amount"},
      {{{"amount", 1000000}, {"reason", "pipeline_job_search"}}, "amount"},
      {{{"amount", 15}, {"reason", "free_xp"}}, "reason"},
      {{{"amount", 15}, {"reason", "pipeline_job_search"}, {"bonus", 1}}, "bonus"},
  };
  for (const auto& c : refused) {
    auto answer = award(c.body);
    EXPECT_EQ(answer.status, 400) << c.body.dump();
    // A missing message reads as empty text, so the search fails and the test reports it with the
    // body.
    EXPECT_NE(answer.json().value("message", "").find(c.field), std::string::npos)
        << c.body.dump() << " -> " << answer.body;
  }
  EXPECT_EQ(progress()["xp"], 0);

  const auto first = award({{"amount", 15}, {"reason", "pipeline_job_search"}}).json()["data"];
  EXPECT_EQ(first["awarded"], true);
  EXPECT_EQ(first["xp"], 15);
  // A repeat on the same day is not an error: it answers normally with awarded set to false and
  // the total unchanged.
  const auto again = award({{"amount", 15}, {"reason", "pipeline_job_search"}}).json()["data"];
  EXPECT_EQ(again["awarded"], false);
  EXPECT_EQ(again["xp"], 15);
  // This reason has no daily limit, so both awards count: 15 + 35 + 35 = 85.
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(award({{"amount", 35}, {"reason", "skills_ai_analysis_completed"}})
                  .json()["data"]["awarded"],
              true);
  }
  EXPECT_EQ(progress()["xp"], 85);
  EXPECT_EQ(progress()["stats"]["actionHistory"].back()["action"], "skills_ai_analysis_completed");
}

TEST_F(GamificationTest, ABrandNewWorkspaceHasNothingToShowUntilTheFirstAction) {
  // What the dashboard and the hub read to choose their onboarding and empty states.
  const auto fresh = progress();
  EXPECT_EQ(fresh["xp"], 0);
  EXPECT_EQ(fresh["achievements"], json::array());
  EXPECT_EQ(fresh["stats"]["actionHistory"], json::array());
  // Asking for the challenges must not create them while the workspace is untouched.
  EXPECT_EQ(data("/api/gamification/challenges")["challenges"], json::array());
  const auto stats = data("/api/stats/dashboard");
  for (const auto& [group, member] : {std::pair{"jobs", "saved"},
                                      {"jobs", "applied"},
                                      {"resumes", "count"},
                                      {"coverLetters", "count"},
                                      {"automation", "totalRuns"},
                                      {"skills", "mappedCount"},
                                      {"interviews", "totalSessions"}}) {
    EXPECT_EQ(stats[group][member], 0) << group << "." << member;
  }

  // Setting a name is the first thing a user does: from then on the day has its challenges.
  ASSERT_EQ(send_as(key, "PUT", "/api/user/profile", {{"name", "Ada"}}).status, 200);
  EXPECT_EQ(data("/api/gamification/challenges")["challenges"].size(), 3u);
}

TEST_F(GamificationTest, ChallengesAreClaimableOnceTheirGoalIsReached) {
  // The save comes first because a workspace without any action has no challenges to list. It also
  // accounts for the progress of 1 expected below.
  save("j1");
  const auto day = data("/api/gamification/challenges");
  const auto& challenges = day["challenges"];
  ASSERT_EQ(challenges.size(), 3u);
  const std::string date = day["date"];
  for (const auto& challenge : challenges) {
    EXPECT_TRUE(challenge["id"].get<std::string>().starts_with("daily-" + date + "-"));
    EXPECT_EQ(challenge["completed"], false);
  }
  // The third challenge counts any career action; its goal is 3 or 5.
  const auto engagement = challenges[2];
  const std::string id = engagement["id"];
  ASSERT_EQ(engagement["category"], "engagement");
  const auto goal = engagement["goal"].get<int>();
  EXPECT_EQ(engagement["progress"], 1);

  // A claim before the goal is a conflict, and the message states how far along it is, such as "1
  // of 3".
  auto early = claim(id);
  EXPECT_EQ(early.status, 409);
  EXPECT_NE(early.json()["message"].get<std::string>().find("1 of " + std::to_string(goal)),
            std::string::npos);
  save("j1");  // the same job twice counts once
  EXPECT_EQ(data("/api/gamification/challenges")["challenges"][2]["progress"], 1);
  // Job j1 is already counted, so this starts at 2: with a goal of 3 it saves j2 and j3 and
  // reaches exactly 3.
  for (int n = 2; n <= goal; ++n) save("j" + std::to_string(n));
  EXPECT_EQ(data("/api/gamification/challenges")["challenges"][2]["progress"], goal);

  // Read after the saves and just before the claim, so that the difference holds nothing but what
  // the claim itself pays.
  const auto xp_before = progress()["xp"].get<int>();
  const auto claimed = claim(id);
  ASSERT_EQ(claimed.status, 200) << claimed.body;
  EXPECT_EQ(claimed.json()["data"]["challenge"]["completed"], true);
  // The reward, and 20 more for the first-challenge badge.
  EXPECT_EQ(progress()["xp"], xp_before + engagement["xpReward"].get<int>() + 20);
  EXPECT_EQ(progress()["dailyChallenges"][date], json({id}));
  // A second claim is a conflict, so the reward cannot be collected twice; an id that does not
  // exist is a 404 instead.
  EXPECT_EQ(claim(id).status, 409);
  EXPECT_EQ(claim("daily-nope").status, 404);

  const auto weekly = data("/api/gamification/weekly");
  EXPECT_EQ(weekly["challengesCompleted"], 1);
  EXPECT_EQ(weekly["topCategory"], "job_search");
  // All XP in this database was earned during the test, so the weekly and monthly sums must both
  // equal the overall total.
  EXPECT_EQ(weekly["xpEarned"], progress()["xp"]);
  const auto monthly = data("/api/gamification/monthly");
  EXPECT_EQ(monthly["totalXP"], progress()["xp"]);
  EXPECT_EQ(monthly["challengesCompleted"], 1);
  // The two badges are the one for the first save and the one for the first challenge.
  EXPECT_EQ(monthly["achievementsUnlocked"], 2);
  EXPECT_EQ(monthly["streakDays"], 1);
}

TEST_F(GamificationTest, YesterdaysChallengeCanNoLongerBeClaimed) {
  // Goal and progress are both 1, so the challenge counts as reached and its date is the one thing
  // that can make the claim fail.
  exec_sql(R"sql(
    INSERT INTO challenges (id, name, xp_reward, goal, progress, data, created_at)
    VALUES ('daily-old', 'Old', 10, 1, 1,
            json_object('date', date(')sql" + server_today(key) + R"sql(', '-1 day'),
                        'template', 'apply-job'), 'd')
  )sql");
  const auto answer = claim("daily-old");
  EXPECT_EQ(answer.status, 409);
  EXPECT_NE(answer.json()["message"].get<std::string>().find("expired"), std::string::npos);
}

TEST_F(GamificationTest, EmptyWeekHasNoTopCategory) {
  const auto weekly = data("/api/gamification/weekly");
  // Without actions there is no category to name, and the member is null, not an empty text.
  EXPECT_TRUE(weekly["topCategory"].is_null());
  EXPECT_EQ(weekly["actionsCount"], 0);
}

}  // namespace
}  // namespace korvane::server::testing
