/*
 * Runs cover letters through the HTTP API, from creation to deletion, and then through the input
 * that must be refused. The fixture starts a server and mints a key for each test, and its helpers
 * send requests with that key, so a test begins with an empty list. The first test is one long
 * sequence in which later steps rely on the id and the field values left by earlier ones. The
 * second walks a table of bad bodies and ends by checking that none of them was stored.
 */
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

class CoverLettersTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
  }
  HttpResult create(const json& body) { return send_as(key, "POST", "/api/cover-letters", body); }
  json list() { return get_as(key, "/api/cover-letters").json(); }
  std::string key;
};

TEST_F(CoverLettersTest, CreatesListsUpdatesExportsAndDeletes) {
  // The spaces around the company are deliberate: the answer must hold the trimmed name. The
  // template is left out to show that it falls back to professional.
  const auto first = create({{"company", " Riot Games "},
                             {"position", "Gameplay Engineer"},
                             {"content", {{"introduction", "Hello."}, {"body", "I build combat."}}},
                             {"jobInfo", {{"description", "C++ and champions"}, {"salary", 100}}}});
  ASSERT_EQ(first.status, 200) << first.body;
  const std::string id = first.json()["id"];
  EXPECT_EQ(first.json()["company"], "Riot Games");
  EXPECT_EQ(first.json()["template"], "professional");
  EXPECT_EQ(first.json()["jobInfo"]["salary"], 100);
  ASSERT_EQ(create({{"company", "Supercell"}, {"position", "Tools Programmer"}}).status, 200);
  ASSERT_EQ(list().size(), 2u);
  EXPECT_EQ(list()[0]["company"], "Supercell");  // newest first

  // The company is left out of this update and must keep its value, while the content that is sent
  // replaces the old one whole: the earlier body text is gone from the answer.
  const auto updated = send_as(key, "PUT", "/api/cover-letters/" + id,
                               {{"position", "Senior Gameplay Engineer"},
                                {"template", "executive"},
                                {"content", {{"introduction", "Hi."}, {"conclusion", "Bye."}}}});
  ASSERT_EQ(updated.status, 200) << updated.body;
  EXPECT_EQ(updated.json()["content"], (json{{"introduction", "Hi."}, {"conclusion", "Bye."}}));
  EXPECT_EQ(updated.json()["company"], "Riot Games");

  for (const char* format : {"pdf", "docx"}) {
    const auto file = send("POST", "/api/cover-letters/" + id + "/export",
                           json{{"format", format}}.dump(), bearer(key));
    ASSERT_EQ(file.status, 200) << format;
    // Comparing the position with the length of "attachment; ", which is 12, pins the file name
    // right after that prefix. The name joins company and updated position, with spaces turned
    // into hyphens, and the check stops at the dot because the extension differs by format.
    EXPECT_EQ(file.header("content-disposition").find(
                  "filename=\"Cover-Letter-Riot-Games-Senior-Gameplay-Engineer."),
              std::string("attachment; ").size())
        << file.header("content-disposition");
  }

  EXPECT_EQ(send("DELETE", "/api/cover-letters/" + id, "", bearer(key)).status, 200);
  EXPECT_EQ(list().size(), 1u);
  EXPECT_EQ(get_as(key, "/api/cover-letters/" + id).status, 404);
  // Once the letter is gone, a repeated delete, an update and an export must answer 404 just as a
  // read does.
  EXPECT_EQ(send("DELETE", "/api/cover-letters/" + id, "", bearer(key)).status, 404);
  EXPECT_EQ(send_as(key, "PUT", "/api/cover-letters/" + id, {{"company", "X"}}).status, 404);
  EXPECT_EQ(send("POST", "/api/cover-letters/" + id + "/export", "", bearer(key)).status, 404);
}

TEST_F(CoverLettersTest, RefusesBadInputAndUnknownLinks) {
  // Each row breaks one rule, so the expected message can come from that rule alone. A text of
  // 10001 characters is one past the limit of 10000. Malformed fields give 400, while well-formed
  // ids that point at no resume or job give 404.
  static const struct {
    json body;
    int status;
    const char* message;
  } cases[] = {
      {{{"position", "Engineer"}}, 400, "company is required"},
      {{{"company", "Riot"}, {"position", ""}}, 400, "position is required"},
      {{{"company", "Riot"}, {"position", "Engineer"}, {"template", "modern"}}, 400,
       "template must be one of professional, creative, gaming, executive, technical"},
      {{{"company", "Riot"}, {"position", "Engineer"}, {"content", {{"body", 5}}}}, 400,
       "content.body must be text"},
      {{{"company", "Riot"}, {"position", "Engineer"}, {"content", {{"body", std::string(10001, 'x')}}}},
       400, "content.body must have at most 10000 characters"},
      {{{"company", "Riot"}, {"position", "Engineer"}, {"mood", "happy"}}, 400,
       "mood is not a known field"},
      {{{"company", "Riot"}, {"position", "Engineer"}, {"resumeId", "resume-missing"}}, 404,
       "Resume not found"},
      {{{"company", "Riot"}, {"position", "Engineer"}, {"jobId", "job-missing"}}, 404,
       "Job not found"},
  };
  for (const auto& c : cases) {
    const auto answer = create(c.body);
    EXPECT_EQ(answer.status, c.status) << c.body.dump();
    EXPECT_EQ(answer.json()["message"], c.message) << c.body.dump();
  }
  // Also proves that a refusal leaves no partly created letter behind.
  EXPECT_EQ(list(), json::array());
}

}  // namespace
}  // namespace korvane::server::testing
