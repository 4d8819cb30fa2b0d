#include "support/fake_provider.hpp"
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

// A local model that scores every job it is shown: the first 91, the others lower, with the
// JSON in a fenced block as small models like to answer.
FixtureAnswer scoring_model(const FixtureRequest& request) {
  const auto body = json::parse(request.body, nullptr, false);
  const std::string prompt = body["messages"][1]["content"];
  const auto jobs = json::parse(prompt.substr(prompt.find("Jobs:\n") + 6));
  json matches = json::array();
  int score = 91;
  for (const auto& job : jobs) {
    matches.push_back({{"jobId", job["jobId"]},
                       {"score", score},
                       {"breakdown", {{"skills", 95}, {"experience", 88}, {"location", 120}}},
                       {"summary", "Strong Unreal fit"}});
    score -= 20;
  }
  matches.push_back({{"jobId", "not-shown"}, {"score", 99}});
  const json reply{{"model", body["model"]},
                   {"choices",
                    {{{"message",
                       {{"role", "assistant"},
                        {"content", "Here you go:\n```json\n" + json{{"matches", matches}}.dump() +
                                        "\n```"}}}}}},
                   {"usage", {{"prompt_tokens", 300}, {"completion_tokens", 80}}}};
  return {.body = reply.dump()};
}

class AiMatchTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
    exec_sql(R"sql(
      INSERT INTO jobs (id, title, company, location, posted_date, data, created_at, updated_at)
      VALUES
        ('j-unreal', 'Gameplay Programmer', 'Riot Games', 'Los Angeles', '2030-01-02',
         '{"description":"Unreal Engine and C++","technologies":["Unreal Engine","C++"]}', 'd', 'd'),
        ('j-unity', 'Mobile Developer', 'Supercell', 'Helsinki', '2030-01-01',
         '{"description":"Unity and C#","technologies":["Unity"]}', 'd', 'd');
      INSERT INTO resumes (id, name, data, created_at, updated_at) VALUES
        ('resume-1', 'Gameplay resume',
         '{"summary":"Gameplay programmer","skills":{"technical":["C++","Unreal Engine"]},
           "experience":[{"title":"Gameplay Programmer","company":"Ember","technologies":["C++"]}]}',
         'd', 'd');
    )sql");
  }
  HttpResult use_local_model(const std::string& endpoint) {
    return send_as(key, "PUT", "/api/settings/api-keys",
                   {{"localModelEndpoint", endpoint}, {"localModelName", "llama3.2:1b"}});
  }
  HttpResult match(const json& body) { return send_as(key, "POST", "/api/ai/match-jobs", body); }
  std::string key;
};

TEST_F(AiMatchTest, ScoresJobsWithTheRoutedProviderAndRecommendationsCarryThem) {
  FakeProvider model(scoring_model);
  ASSERT_EQ(use_local_model(model.base_url()).status, 200);
  const auto answer = match({{"resumeId", "resume-1"}});
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.json()["provider"], "local");
  EXPECT_EQ(answer.json()["model"], "llama3.2:1b");
  EXPECT_EQ(answer.json()["matched"], 2);  // the id it was never shown is ignored

  const auto requests = model.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/chat/completions");
  const auto sent = json::parse(requests[0].body);
  EXPECT_EQ(sent["model"], "llama3.2:1b");
  EXPECT_NE(sent["messages"][1]["content"].get<std::string>().find("Unreal Engine"),
            std::string::npos);

  const auto recommendations = get_as(key, "/api/jobs/recommendations").json()["recommendations"];
  ASSERT_EQ(recommendations.size(), 2u);
  EXPECT_EQ(recommendations[0]["id"], "j-unreal");  // ranked first, so shown first, scored 91
  EXPECT_EQ(recommendations[0]["matchScore"], 91);
  EXPECT_EQ(recommendations[0]["matchSource"], "ai");
  EXPECT_EQ(recommendations[0]["breakdown"],
            (json{{"skills", 95}, {"experience", 88}, {"location", 100}}));
  EXPECT_EQ(get_as(key, "/api/jobs/j-unreal").json()["matchScore"], 91);
  const auto history =
      get_as(key, "/api/gamification/progress").json()["data"]["stats"]["actionHistory"];
  EXPECT_EQ(history[0]["action"], "jobs_matched");
}

TEST_F(AiMatchTest, ExplainsWhyNoScoresCame) {
  EXPECT_EQ(match(json::object()).status, 400);
  EXPECT_EQ(match({{"resumeId", "missing"}}).status, 404);

  ASSERT_EQ(
      use_local_model("http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/v1").status,
      200);
  auto down = match({{"resumeId", "resume-1"}});
  EXPECT_EQ(down.status, 503);
  EXPECT_NE(down.json()["message"].get<std::string>().find("could not be reached"),
            std::string::npos);

  FakeProvider rambling(200, R"({"choices":[{"message":{"content":"I think they all fit."}}]})");
  ASSERT_EQ(use_local_model(rambling.base_url()).status, 200);
  auto unusable = match({{"resumeId", "resume-1"}});
  EXPECT_EQ(unusable.status, 503);
  EXPECT_NE(unusable.json()["message"].get<std::string>().find("usable match scores"),
            std::string::npos);

  ASSERT_EQ(send_as(key, "PUT", "/api/settings",
                    {{"aiRouting", {{"jobMatch", {{"provider", "openai"}}}}}})
                .status,
            200);
  auto unconfigured = match({{"resumeId", "resume-1"}});
  EXPECT_EQ(unconfigured.status, 503);
  EXPECT_NE(unconfigured.json()["message"].get<std::string>().find("OpenAI"), std::string::npos);
  EXPECT_EQ(get_as(key, "/api/jobs/j-unreal").json().contains("matchScore"), false);
}

}  // namespace
}  // namespace korvane::server::testing
