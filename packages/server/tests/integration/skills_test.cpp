#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

class SkillsTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
  }
  HttpResult add(const json& body) { return send_as(key, "POST", "/api/skills/mappings", body); }
  json data(const std::string& path) { return get_as(key, path).json()["data"]; }
  std::int64_t xp() { return data("/api/gamification/progress")["xp"]; }
  std::string key;
};

TEST_F(SkillsTest, MappingsAreAddedWithXpUpdatedAndDeleted) {
  const auto xp_before = xp();
  const auto added = add({{"gameExpression", "Led a 40-person raid group to a world-first clear"},
                          {"transferableSkill", "Team Leadership and Coordination"},
                          {"industryApplications", {"Project management"}},
                          {"confidence", 80},
                          {"category", "leadership"},
                          {"demandLevel", "medium"},
                          {"evidence", {{{"title", "Guild ranking"}, {"description", "World first"}}}}});
  ASSERT_EQ(added.status, 200) << added.body;
  const auto mapping = added.json()["data"];
  EXPECT_EQ(mapping["confidence"], 80.0);
  EXPECT_EQ(mapping["verified"], false);
  EXPECT_EQ(mapping["aiGenerated"], false);
  EXPECT_EQ(mapping["evidence"][0]["type"], "document");
  EXPECT_EQ(mapping["evidence"][0]["verificationStatus"], "pending");
  EXPECT_FALSE(mapping["evidence"][0]["id"].get<std::string>().empty());
  EXPECT_EQ(xp() - xp_before, 15);

  const std::string id = mapping["id"];
  const auto updated =
      send_as(key, "PUT", "/api/skills/mappings/" + id, {{"confidence", 95}, {"verified", true}});
  ASSERT_EQ(updated.status, 200) << updated.body;
  EXPECT_EQ(updated.json()["data"]["confidence"], 95.0);
  EXPECT_EQ(updated.json()["data"]["transferableSkill"], "Team Leadership and Coordination");
  EXPECT_EQ(data("/api/skills/mappings").size(), 1u);

  EXPECT_EQ(send("DELETE", "/api/skills/mappings/" + id, "", bearer(key)).status, 200);
  EXPECT_EQ(data("/api/skills/mappings"), json::array());
  EXPECT_EQ(send("DELETE", "/api/skills/mappings/" + id, "", bearer(key)).status, 404);
  EXPECT_EQ(send_as(key, "PUT", "/api/skills/mappings/" + id, {{"confidence", 5}}).status, 404);

  static const struct {
    json body;
    const char* message;
  } refused[] = {
      {{{"transferableSkill", "Leadership"}}, "gameExpression is required"},
      {{{"gameExpression", "Raids"}, {"transferableSkill", "Leadership"}, {"confidence", 130}},
       "confidence must be at most 100"},
      {{{"gameExpression", "Raids"}, {"transferableSkill", "Leadership"}, {"category", "magic"}},
       "category must be one of leadership, community, technical, creative, analytical, "
       "communication, project_management"},
      {{{"gameExpression", "Raids"}, {"transferableSkill", std::string(201, 'x')}},
       "transferableSkill must have at most 200 characters"},
  };
  for (const auto& c : refused) {
    const auto answer = add(c.body);
    EXPECT_EQ(answer.status, 400) << c.body.dump();
    EXPECT_EQ(answer.json()["message"], c.message) << c.body.dump();
  }
}

TEST_F(SkillsTest, PathwaysAndReadinessFollowTheEvidence) {
  const auto empty = data("/api/skills/readiness");
  EXPECT_EQ(empty["overallScore"], 0);
  EXPECT_EQ(empty["categories"]["technical"]["feedbackId"], "empty");
  EXPECT_EQ(empty["nextSteps"][0], "step_map_skills_5");
  EXPECT_EQ(empty["improvementSuggestions"][0], "imp_coverage_broaden");

  ASSERT_EQ(send_as(key, "PUT", "/api/user/profile",
                    {{"name", "Ada"},
                     {"technicalSkills", {"C++", "Unreal Engine"}},
                     {"gamingExperience",
                      {{"specializations", {"gameplay-programming"}}, {"yearsInGaming", 4}}}})
                .status,
            200);
  for (const auto& [expression, skill, category] :
       {std::tuple{"Built Roblox games", "Prototyping", "technical"},
        std::tuple{"Debugged mods", "Debugging", "technical"},
        std::tuple{"Speedrun routing", "Physics and optimisation", "analytical"},
        std::tuple{"Guild officer", "Team leadership", "leadership"}}) {
    ASSERT_EQ(add({{"gameExpression", expression},
                   {"transferableSkill", skill},
                   {"category", category},
                   {"confidence", 90}})
                  .status,
              200);
  }
  const auto pathways = data("/api/skills/pathways");
  ASSERT_EQ(pathways.size(), 6u);
  EXPECT_EQ(pathways[0]["id"], "gameplay-programming");
  for (std::size_t i = 1; i < pathways.size(); ++i) {
    EXPECT_GE(pathways[i - 1]["matchScore"], pathways[i]["matchScore"]);
  }
  EXPECT_EQ(pathways[0]["stages"].size(), 4u);
  EXPECT_EQ(pathways[0]["jobMarketTrend"], "stable");
  for (const char* skill : {"C++", "Unreal Engine", "Prototyping", "Debugging", "Physics"}) {
    EXPECT_NE(std::ranges::find(pathways[0]["matchingSkills"], json(skill)),
              pathways[0]["matchingSkills"].end())
        << skill;
  }

  const auto readiness = data("/api/skills/readiness");
  EXPECT_GT(readiness["categories"]["technical"]["score"], 0);
  EXPECT_EQ(readiness["categories"]["industryKnowledge"]["strengths"][0], "Gameplay Programmer");
  EXPECT_EQ(readiness["targetRoleReadiness"][0]["roleId"], "gameplay-programming");
  EXPECT_EQ(readiness["nextSteps"][0], "step_map_skills_5");
  EXPECT_EQ(readiness["categories"]["portfolio"]["improvements"][0], "imp_portfolio_build");
}

TEST_F(SkillsTest, ComparesSkillsWithAJob) {
  exec_sql(R"sql(
    INSERT INTO jobs (id, title, company, location, posted_date, data, created_at, updated_at)
    VALUES ('j-1', 'Gameplay Programmer', 'Riot Games', 'LA', '2030-01-02',
      '{"description":"Build gameplay with behavior trees and pathfinding.",
        "technologies":["C++","Unreal Engine"],"requirements":["Python"]}', 'd', 'd');
  )sql");
  ASSERT_EQ(add({{"gameExpression", "Unreal mods"}, {"transferableSkill", "Unreal Engine"},
                 {"industryApplications", {"C++"}}})
                .status,
            200);
  const auto answer = send_as(key, "POST", "/api/skills/compare", {{"jobId", "j-1"}});
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto result = answer.json()["data"];
  EXPECT_EQ(result["jobTitle"], "Gameplay Programmer");
  EXPECT_EQ(result["matchingSkills"], json({"C++", "Unreal Engine"}));
  // Python is a short requirement; the others are skills of the role taxonomy the posting names.
  EXPECT_EQ(result["missingSkills"], json({"Python", "Gameplay", "Behavior trees", "Pathfinding"}));
  EXPECT_EQ(result["matchScore"], 33);
  EXPECT_EQ(result["matchingMappings"].size(), 1u);
  EXPECT_EQ(send_as(key, "POST", "/api/skills/compare", {{"jobId", "missing"}}).status, 404);
  EXPECT_EQ(send_as(key, "POST", "/api/skills/compare", json::object()).status, 400);
}

}  // namespace
}  // namespace korvane::server::testing
