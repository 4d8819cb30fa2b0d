#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

class StudiosTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
  }
  HttpResult create(const json& body) { return send_as(key, "POST", "/api/studios", body); }
  std::vector<std::string> names(const std::string& query) {
    const auto list = get_as(key, "/api/studios" + query).json();
    std::vector<std::string> out;
    for (const auto& studio : list) out.push_back(studio["name"]);
    return out;
  }
  std::string key;
};

TEST_F(StudiosTest, CreatesReadsFiltersUpdatesAndDeletes) {
  const auto created = create({{"name", "Lantern Interactive"},
                               {"type", "Indie"},
                               {"size", "50-199"},
                               {"location", "Montreal, QC"},
                               {"remoteWork", true},
                               {"website", "https://lantern.example"},
                               {"founded", 2014},
                               {"description", "Cosy narrative games"},
                               {"technologies", {"Unity", " C# "}},
                               {"culture", {{"values", {"Craft"}}, {"workStyle", "Small teams"}}}});
  ASSERT_EQ(created.status, 200) << created.body;
  const auto studio = created.json();
  EXPECT_EQ(studio["id"], "studio-lantern-interactive");
  EXPECT_EQ(studio["technologies"], json({"Unity", "C#"}));
  EXPECT_EQ(studio["culture"]["values"], json({"Craft"}));
  EXPECT_EQ(studio["games"], json::array());
  ASSERT_EQ(create({{"name", "Ironclad"},
                    {"type", "AAA"},
                    {"size", "1000+"},
                    {"location", "Stockholm"},
                    {"technologies", {"Unreal Engine", "C++"}}})
                .status,
            200);
  EXPECT_EQ(create({{"name", "lantern interactive!"}}).status, 409);

  EXPECT_EQ(get_as(key, "/api/studios/studio-lantern-interactive").json()["founded"], 2014);
  EXPECT_EQ(get_as(key, "/api/studios/missing").status, 404);
  static const struct {
    const char* query;
    std::vector<std::string> names;
  } filters[] = {
      {"", {"Ironclad", "Lantern Interactive"}},    {"?search=NARRATIVE", {"Lantern Interactive"}},
      {"?search=stockholm", {"Ironclad"}},          {"?type=AAA", {"Ironclad"}},
      {"?size=50-199", {"Lantern Interactive"}},    {"?remoteWork=true", {"Lantern Interactive"}},
      {"?type=all&remoteWork=false", {"Ironclad"}},
  };
  for (const auto& f : filters) EXPECT_EQ(names(f.query), f.names) << f.query;
  EXPECT_EQ(get_as(key, "/api/studios?remoteWork=often").status, 400);

  const auto updated = send_as(key, "PUT", "/api/studios/studio-lantern-interactive",
                               {{"size", "200-999"}, {"website", nullptr}, {"remoteWork", false}});
  ASSERT_EQ(updated.status, 200) << updated.body;
  EXPECT_EQ(updated.json()["size"], "200-999");
  EXPECT_FALSE(updated.json().contains("website"));
  EXPECT_EQ(updated.json()["remoteWork"], false);
  EXPECT_EQ(updated.json()["description"], "Cosy narrative games");
  EXPECT_EQ(send_as(key, "PUT", "/api/studios/missing", {{"size", "1"}}).status, 404);

  const auto analytics = get_as(key, "/api/studios/analytics").json();
  EXPECT_EQ(analytics["totalStudios"], 2);
  EXPECT_EQ(analytics["byType"], (json{{"AAA", 1}, {"Indie", 1}}));
  EXPECT_EQ(analytics["bySize"], (json{{"1000+", 1}, {"200-999", 1}}));
  EXPECT_EQ(analytics["remoteWorkStudios"], 0);
  EXPECT_EQ(analytics["topTechnologies"][0], (json{{"count", 1}, {"name", "C#"}}));

  EXPECT_EQ(send("DELETE", "/api/studios/studio-ironclad", "", bearer(key)).status, 200);
  EXPECT_EQ(send("DELETE", "/api/studios/studio-ironclad", "", bearer(key)).status, 404);
  EXPECT_EQ(names(""), std::vector<std::string>{"Lantern Interactive"});
  const auto history =
      get_as(key, "/api/gamification/progress").json()["data"]["stats"]["actionHistory"];
  EXPECT_EQ(history.back()["action"], "studio_updated");
}

TEST_F(StudiosTest, RefusesInvalidStudiosByField) {
  static const struct {
    json body;
    const char* field;
  } cases[] = {
      {{{"type", "Indie"}}, "name"},
      {{{"name", "  "}}, "name"},
      {{{"name", "X"}, {"type", "Mega"}}, "type"},
      {{{"name", "X"}, {"category", "Casual"}}, "category"},
      {{{"name", "X"}, {"website", "javascript:alert(1)"}}, "website"},
      {{{"name", "X"}, {"founded", 1700}}, "founded"},
      {{{"name", "X"}, {"remoteWork", "yes"}}, "remoteWork"},
      {{{"name", "X"}, {"technologies", {"Unity", 4}}}, "technologies"},
      {{{"name", "X"}, {"culture", "friendly"}}, "culture"},
      {{{"name", "X"}, {"culture", {{"mood", "calm"}}}}, "culture.mood"},
      {{{"name", "X"}, {"headcount", 40}}, "headcount"},
      {{{"name", "???"}}, "name"},
  };
  for (const auto& c : cases) {
    auto answer = create(c.body);
    EXPECT_EQ(answer.status, 400) << c.body.dump();
    EXPECT_NE(answer.json().value("message", "").find(c.field), std::string::npos)
        << c.body.dump() << " -> " << answer.body;
  }
  EXPECT_EQ(get_as(key, "/api/studios").json(), json::array());
}

}  // namespace
}  // namespace korvane::server::testing
