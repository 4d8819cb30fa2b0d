#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

class PortfolioTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
  }
  json portfolio() { return get_as(key, "/api/portfolio").json()["data"]; }
  std::string add(const std::string& title, bool featured = false) {
    const auto answer = send_as(key, "POST", "/api/portfolio/projects",
                                {{"title", title},
                                 {"description", title + " is a game I made with friends."},
                                 {"technologies", {"Unity"}},
                                 {"featured", featured}});
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json()["data"]["id"];
  }
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    const json read = portfolio();  // kept alive for the loop: the projects live inside it
    for (const auto& project : read["projects"]) out.push_back(project["title"]);
    return out;
  }
  std::string key;
};

TEST_F(PortfolioTest, ProfileAndProjectsAreKeptInOrder) {
  EXPECT_EQ(portfolio(), (json{{"id", "default"}, {"metadata", json::object()},
                               {"projects", json::array()}}));
  const auto saved = send_as(key, "PUT", "/api/portfolio",
                             {{"metadata",
                               {{"title", "Ada Park - Game Developer"},
                                {"bio", "I make games."},
                                {"email", "ada@example.com"},
                                {"website", "ada.dev"}}}});
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(saved.json()["data"]["metadata"]["website"], "https://ada.dev");
  const auto cleared =
      send_as(key, "PUT", "/api/portfolio", {{"metadata", {{"bio", ""}, {"email", "ada@example.com"}}}});
  EXPECT_FALSE(cleared.json()["data"]["metadata"].contains("bio"));
  EXPECT_EQ(cleared.json()["data"]["metadata"]["title"], "Ada Park - Game Developer");

  const auto a = add("Alpha");
  const auto b = add("Bravo", true);
  const auto c = add("Charlie");
  EXPECT_EQ(titles(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));

  const auto moved = send_as(key, "POST", "/api/portfolio/projects/reorder",
                             {{"orderedIds", {c, a, b}}});
  ASSERT_EQ(moved.status, 200) << moved.body;
  EXPECT_EQ(titles(), (std::vector<std::string>{"Charlie", "Alpha", "Bravo"}));

  const auto reorder = [&](const json& ids) {
    return send_as(key, "POST", "/api/portfolio/projects/reorder", {{"orderedIds", ids}});
  };
  EXPECT_EQ(reorder({"project-unknown", a, b, c}).json()["message"],
            "Project not found: project-unknown");
  EXPECT_EQ(reorder({a}).json()["message"], "orderedIds must list every project of the portfolio");
  EXPECT_EQ(reorder(json::array()).status, 400);
  const auto twice = send_as(key, "POST", "/api/portfolio/projects/reorder",
                             {{"orderedIds", {a, a, b}}});
  EXPECT_EQ(twice.status, 400);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Charlie", "Alpha", "Bravo"}));

  const auto edited = send_as(key, "PUT", "/api/portfolio/projects/" + a,
                              {{"featured", true}, {"liveUrl", "https://alpha.example"}, {"image", ""}});
  ASSERT_EQ(edited.status, 200) << edited.body;
  EXPECT_EQ(edited.json()["data"]["featured"], true);
  EXPECT_EQ(edited.json()["data"]["title"], "Alpha");
  EXPECT_EQ(send_as(key, "PUT", "/api/portfolio/projects/missing", {{"featured", true}}).status, 404);

  EXPECT_EQ(send("DELETE", "/api/portfolio/projects/" + c, "", bearer(key)).status, 200);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Alpha", "Bravo"}));
  EXPECT_EQ(send("DELETE", "/api/portfolio/projects/" + c, "", bearer(key)).status, 404);

  const auto file =
      send("POST", "/api/portfolio/export", R"({"format":"docx","template":"showcase"})", bearer(key));
  ASSERT_EQ(file.status, 200);
  EXPECT_EQ(file.header("content-disposition"),
            "attachment; filename=\"Ada-Park-Game-Developer.docx\"; "
            "filename*=UTF-8''Ada-Park-Game-Developer.docx");
  EXPECT_EQ(send("POST", "/api/portfolio/export", R"({"template":"retro"})", bearer(key)).status, 400);
}

TEST_F(PortfolioTest, RefusesBadProjectsAndProfiles) {
  static const struct {
    json body;
    const char* message;
  } projects[] = {
      {{{"description", "No title here at all."}}, "title is required"},
      {{{"title", "Jam"}, {"description", "   "}}, "description is required"},
      {{{"title", "Jam"}, {"description", "A game."}, {"liveUrl", "javascript:alert(1)"}},
       "liveUrl must be a web address starting with http:// or https://"},
      {{{"title", "Jam"}, {"description", "A game."}, {"technologies", "Unity"}},
       "technologies must be a list or null"},
  };
  for (const auto& c : projects) {
    const auto answer = send_as(key, "POST", "/api/portfolio/projects", c.body);
    EXPECT_EQ(answer.status, 400) << c.body.dump();
    EXPECT_EQ(answer.json()["message"], c.message) << c.body.dump();
  }
  EXPECT_EQ(send_as(key, "PUT", "/api/portfolio", {{"metadata", {{"email", "nope"}}}}).json()["message"],
            "metadata.email must be an e-mail address");
  EXPECT_EQ(send_as(key, "PUT", "/api/portfolio", {{"title", "Top level"}}).json()["message"],
            "metadata is required");
  EXPECT_EQ(portfolio()["projects"], json::array());
}

}  // namespace
}  // namespace korvane::server::testing
