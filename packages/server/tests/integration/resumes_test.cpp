/*
 * Checks the résumé endpoints over HTTP: storing and editing, the rule that one résumé is the
 * default, refusal of bad input, export to three formats and import of JSON Resume files. The
 * tests create résumés through the API and read them back, so what they compare is what was
 * stored. Most use a normal server; one fixture runs a lone copy of the program to see how exports
 * fail without the documents module. Tables of cases pair an input with the reply expected for it,
 * and a closing read shows that refused input left nothing behind.
 */
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

class ResumesTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
  }
  // Returns the whole result, not just the body, because some tests expect the creation to be
  // refused.
  HttpResult create(const json& body) { return send_as(key, "POST", "/api/resumes", body); }
  json list() { return get_as(key, "/api/resumes").json(); }
  std::string key;
};

TEST_F(ResumesTest, CreatesListsReadsUpdatesAndDeletesKeepingOneDefault) {
  // What the create dialog sends: a name, a template and empty parts.
  const auto first = create({{"name", "Gameplay Engineer Resume"},
                             {"template", "gaming"},
                             {"personalInfo", json::object()},
                             {"experience", json::array()},
                             {"education", json::array()},
                             {"skills", json::array()},
                             {"projects", json::array()},
                             {"gamingExperience", json::object()}});
  // Assertions on the status print the body, so a refusal shows the server's reason in the test
  // log.
  ASSERT_EQ(first.status, 200) << first.body;
  const std::string first_id = first.json()["id"];
  EXPECT_EQ(first.json()["template"], "gaming");
  EXPECT_EQ(first.json()["theme"], "light");
  // The request did not ask for this: the first résumé becomes the default by itself, while the
  // second one below does not.
  EXPECT_EQ(first.json()["isDefault"], true);
  // An empty skills list was sent, yet the stored form is an object with three groups. Readers can
  // rely on the groups being there even when they are empty.
  EXPECT_EQ(first.json()["skills"], (json{{"technical", json::array()},
                                          {"soft", json::array()},
                                          {"gaming", json::array()}}));

  // Only a name is sent, to see the defaults filled in. The spaces around it must be trimmed
  // before it is stored.
  const auto second = create({{"name", "  Tools Resume  "}});
  ASSERT_EQ(second.status, 200) << second.body;
  const std::string second_id = second.json()["id"];
  EXPECT_EQ(second.json()["name"], "Tools Resume");
  EXPECT_EQ(second.json()["template"], "modern");
  EXPECT_EQ(second.json()["isDefault"], false);
  // The size is asserted before indexing, since reading list()[0] from an empty list would not
  // give a useful failure.
  ASSERT_EQ(list().size(), 2u);
  EXPECT_EQ(list()[0]["id"], first_id);  // the default leads

  // What the editor's save sends: the education item has no field of study and the LinkedIn
  // address was typed without a scheme.
  const auto updated =
      send_as(key, "PUT", "/api/resumes/" + second_id,
              {{"personalInfo",
                {{"name", "Ada Park"}, {"email", "ada@example.com"}, {"linkedIn", "linkedin.com/in/ada"}}},
               {"summary", "Tools programmer who builds editors that designers love to use."},
               {"education", {{{"degree", "B.Sc."}, {"school", "McGill"}, {"field", ""}, {"year", ""}}}},
               {"experience",
                {{{"title", "Tools Programmer"}, {"company", "Ember"}, {"startDate", ""}}}},
               {"isDefault", true}});
  ASSERT_EQ(updated.status, 200) << updated.body;
  EXPECT_EQ(updated.json()["personalInfo"]["linkedIn"], "https://linkedin.com/in/ada");
  // The blank field of study is filled from the degree, so the stored item has both.
  EXPECT_EQ(updated.json()["education"][0]["field"], "B.Sc.");
  EXPECT_EQ(updated.json()["experience"][0]["title"], "Tools Programmer");
  // The update sent no name, so the trimmed one from creation must still be there.
  EXPECT_EQ(updated.json()["name"], "Tools Resume");
  // Making the second résumé the default moves it to the front and must clear the flag on the
  // first, or there would be two defaults.
  EXPECT_EQ(list()[0]["id"], second_id);
  EXPECT_EQ(list()[1]["isDefault"], false);

  // Null removes the summary altogether, so the key is gone from the reply, and parts that were
  // not sent keep their values.
  const auto removed = send_as(key, "PUT", "/api/resumes/" + second_id, {{"summary", nullptr}});
  EXPECT_FALSE(removed.json().contains("summary"));
  EXPECT_EQ(removed.json()["personalInfo"]["name"], "Ada Park");
  EXPECT_EQ(get_as(key, "/api/resumes/" + second_id).json()["education"].size(), 1u);

  // Deletes the résumé that is the default at this point. Deleting the other one would not test
  // the handover.
  ASSERT_EQ(send("DELETE", "/api/resumes/" + second_id, "", bearer(key)).status, 200);
  ASSERT_EQ(list().size(), 1u);
  EXPECT_EQ(list()[0]["isDefault"], true);  // the remaining resume took over

  const auto progress = get_as(key, "/api/gamification/progress").json()["data"];
  std::vector<std::string> actions;
  for (const auto& entry : progress["stats"]["actionHistory"]) actions.push_back(entry["action"]);
  // The two successful PUT calls each log one action. Creating and deleting must not be logged
  // under this name.
  EXPECT_EQ(std::ranges::count(actions, "resume_updated"), 2);
}

TEST_F(ResumesTest, RefusesBadInputNamingTheFieldAndStoresNothing) {
  // Bodies are raw text, so they reach the server exactly as written. The case with the script
  // link needs the longer json delimiter: its text contains a closing parenthesis followed by a
  // quote, which would end a plain raw string early.
  static const struct {
    const char* body;
    const char* message;
  } cases[] = {
      {R"({"template":"modern"})", "name is required"},
      {R"({"name":"   "})", "name is required"},
      {R"({"name":"A","colour":"red"})", "colour is not a known field"},
      {R"({"name":"A","template":"retro"})", "template must be one of modern, classic, creative, "
                                             "minimal, google-xyz, gaming, executive, technical"},
      {R"({"name":"A","summary":42})", "summary must be text or null"},
      {R"({"name":"A","personalInfo":{"email":"ada at example"}})",
       "personalInfo.email must be an e-mail address"},
      {R"json({"name":"A","projects":[{"title":"Jam","description":"Game jam entry","link":"javascript:alert(1)"}]})json",
       "projects[0].link must be a web address starting with http:// or https://"},
      {R"({"name":"A","experience":[{"title":"Dev"}]})", "experience[0].company is required"},
      {R"({"name":"A","skills":{"technical":["C++",7]}})", "skills.technical[1] must be text"},
      {R"({"name":"A","education":[{"degree":"BA","school":"X","grade":"A"}]})",
       "education[0].grade is not a known field"},
  };
  for (const auto& c : cases) {
    const auto answer = send("POST", "/api/resumes", c.body, bearer(key));
    EXPECT_EQ(answer.status, 400) << c.body;
    // The full message is compared, so its wording and the path format are part of what is tested.
    // List positions are in brackets here, as in skills.technical[1], which points at the number 7
    // after the valid first item.
    EXPECT_EQ(answer.json()["message"], c.message) << c.body;
  }
  // One character over the limit of 200, so the check fails if the limit is off by one in the
  // lenient direction.
  const auto long_name = create({{"name", std::string(201, 'x')}});
  EXPECT_EQ(long_name.status, 400);
  EXPECT_EQ(long_name.json()["message"], "name must have at most 200 characters");
  // Valid JSON, but a list where an object is needed.
  EXPECT_EQ(send("POST", "/api/resumes", "[1]", bearer(key)).status, 400);
  // No résumé has been created so far in this test, so the list must still be empty after all the
  // refusals.
  EXPECT_EQ(list(), json::array());

  const auto created = create({{"name", "Kept"}, {"summary", "Before"}});
  const std::string id = created.json()["id"];
  // The summary is valid but the experience item has no company. The update must be refused as a
  // whole: were fields saved one at a time, the summary could already read "After".
  EXPECT_EQ(send_as(key, "PUT", "/api/resumes/" + id,
                    {{"summary", "After"}, {"experience", {{{"title", "No company"}}}}})
                .status,
            400);
  EXPECT_EQ(get_as(key, "/api/resumes/" + id).json()["summary"], "Before");
}

TEST_F(ResumesTest, UnknownIdsAre404) {
  // Reading, updating and deleting must all answer 404. In particular, PUT must not create a
  // résumé under an unknown id.
  EXPECT_EQ(get_as(key, "/api/resumes/resume-missing").status, 404);
  EXPECT_EQ(send_as(key, "PUT", "/api/resumes/resume-missing", {{"summary", "x"}}).status, 404);
  const auto deleted = send("DELETE", "/api/resumes/resume-missing", "", bearer(key));
  EXPECT_EQ(deleted.status, 404);
  EXPECT_EQ(deleted.json()["message"], "Resume not found");
}

TEST_F(ResumesTest, ExportsPdfDocxAndJsonResumeNamedAfterTheResume) {
  // The name is chosen to be awkward as a file name: ë becomes e, the apostrophe becomes a hyphen,
  // and the colon with its space becomes one hyphen, not two. The result is
  // Zoe-s-Gameplay-CV-2025.
  const auto created = create({{"name", "Zoë's Gameplay CV: 2025"},
                               {"template", "executive"},
                               {"personalInfo", {{"name", "Zoë Park"}}},
                               {"summary", "Gameplay programmer."}});
  const std::string id = created.json()["id"];
  static const struct {
    const char* body;
    const char* type;
    const char* file;
    // The first bytes of the file, which show that the content really has the format its type
    // claims: PDF files start with %PDF-, and a DOCX file is a zip archive, which starts with PK.
    const char* magic;
  } cases[] = {
      {"", "application/pdf", "Zoe-s-Gameplay-CV-2025.pdf", "%PDF-"},
      {R"({"format":"docx","template":"gaming"})",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
       "Zoe-s-Gameplay-CV-2025.docx", "PK"},
      {R"({"format":"json"})", "application/json", "Zoe-s-Gameplay-CV-2025.resume.json", "{"},
  };
  for (const auto& c : cases) {
    // The first case sends an empty body, so PDF is the format when none is named.
    const auto file = send("POST", "/api/resumes/" + id + "/export", c.body, bearer(key));
    ASSERT_EQ(file.status, 200) << c.body << ": " << file.body;
    EXPECT_EQ(file.header("content-type"), c.type) << c.body;
    // The name appears twice, once plain and once in the UTF-8 form. Both are the same because the
    // name has been reduced to ASCII.
    EXPECT_EQ(file.header("content-disposition"),
              std::string("attachment; filename=\"") + c.file + "\"; filename*=UTF-8''" + c.file);
    EXPECT_TRUE(file.body.starts_with(c.magic)) << c.body;
  }
  EXPECT_EQ(send("POST", "/api/resumes/" + id + "/export", R"({"format":"rtf"})", bearer(key))
                .json()["message"],
            "format must be one of pdf, docx, json");
  // The template may be overridden for one export, as the DOCX case does, but it is checked
  // against the known names just as at creation.
  EXPECT_EQ(send("POST", "/api/resumes/" + id + "/export", R"({"template":"retro"})", bearer(key))
                .status,
            400);
  EXPECT_EQ(send("POST", "/api/resumes/resume-missing/export", "", bearer(key)).status, 404);
}

// A copy of the server with nothing beside it, as in an install that lost the documents
// module: PDF and DOCX exports say they are unavailable, and the JSON export still works.
class ResumesWithoutDocumentsModuleTest : public ServerTest {
 protected:
  void SetUp() override {
    const auto program = temp.path() / "korvane-server";
    // Copies only the executable, into the test's temporary folder, and starts that copy.
    // copy_file throws if it fails, so the test stops here and does not go on with a server that
    // was never put in place.
    std::filesystem::copy_file(ServerProcess::binary(), program);
    start_server({}, program);
    key = mint_key();
  }
  std::string key;
};

TEST_F(ResumesWithoutDocumentsModuleTest, PdfAndDocxExportsSayTheyAreUnavailable) {
  const auto created = send_as(key, "POST", "/api/resumes", {{"name", "Lone CV"}});
  ASSERT_EQ(created.status, 200) << created.body;
  const std::string id = created.json()["id"];
  // An empty body asks for a PDF, the default format, so the loop covers both formats that need
  // the module.
  for (const auto* body : {"", R"({"format":"docx"})"}) {
    const auto file = send("POST", "/api/resumes/" + id + "/export", body, bearer(key));
    EXPECT_EQ(file.status, 503) << body << ": " << file.body;
    // Only the start of the message is compared, which leaves the reason after the colon free to
    // vary.
    EXPECT_TRUE(file.json()["message"].get<std::string>().starts_with(
        "Document export is unavailable: "))
        << file.body;
  }
  EXPECT_EQ(send("POST", "/api/resumes/" + id + "/export", R"({"format":"json"})", bearer(key))
                .status,
            200);
}

TEST_F(ResumesTest, JsonResumeRoundTripsAndBadFilesAreRefusedWithoutStoringAnything) {
  // Fills nearly every part of a résumé, so that anything lost on the way out or back in shows up
  // in the comparison below.
  const auto created =
      create({{"name", "Tools Resume"},
              {"template", "technical"},
              {"personalInfo",
               {{"name", "Ada Park"},
                {"email", "ada@example.com"},
                {"location", "Montreal"},
                {"github", "https://github.com/ada"},
                {"portfolio", "https://ada.dev"}}},
              {"summary", "Tools programmer."},
              {"experience",
               {{{"title", "Tools Programmer"},
                 {"company", "Ember"},
                 {"startDate", "2021-03"},
                 {"description", "Built editors."},
                 {"achievements", {"Cut import time in half"}}}}},
              {"education", {{{"degree", "B.Sc."}, {"school", "McGill"}, {"year", "2018"}}}},
              {"skills", {{"technical", {"C#", "Python"}}, {"soft", {"Mentoring"}}}},
              {"projects", {{{"title", "Level editor"}, {"description", "A tile editor."}}}},
              {"gamingExperience", {{"genres", "RPG"}}}});
  const std::string id = created.json()["id"];
  const auto exported =
      json::parse(send("POST", "/api/resumes/" + id + "/export", R"({"format":"json"})",
                       bearer(key))
                      .body);
  // The GitHub address is a single field in the résumé but an entry in the list of profiles in the
  // exported file.
  EXPECT_EQ(exported["basics"]["profiles"][0], (json{{"network", "GitHub"}, {"url", "https://github.com/ada"}}));
  EXPECT_EQ(exported["work"][0]["position"], "Tools Programmer");
  EXPECT_EQ(exported["work"][0]["highlights"][0], "Cut import time in half");
  // Each skill group becomes a named entry. The technical group comes first, so the soft skills
  // are at index 1.
  EXPECT_EQ(exported["skills"][1], (json{{"name", "Soft Skills"}, {"keywords", {"Mentoring"}}}));

  // The exported file is sent back unchanged, and the import makes a second résumé instead of
  // overwriting the first.
  const auto imported = send_as(key, "POST", "/api/resumes/import", exported);
  ASSERT_EQ(imported.status, 200) << imported.body;
  const auto copy = imported.json();
  const auto original = get_as(key, "/api/resumes/" + id).json();
  // These parts must survive the round trip exactly, including the template and gaming experience,
  // so the export has to carry them too. Education is not in the list; only its school is
  // compared, below.
  for (const char* part : {"name", "template", "personalInfo", "summary", "experience", "skills",
                           "projects", "gamingExperience"}) {
    EXPECT_EQ(copy[part], original[part]) << part;
  }
  EXPECT_EQ(copy["education"][0]["school"], "McGill");

  // A file from another tool: skills by theme, a profile network, a project with highlights.
  const auto foreign = send_as(
      key, "POST", "/api/resumes/import",
      {{"basics",
        {{"name", "Kim Lee"},
         {"label", "Level Designer"},
         {"location", {{"city", "Seoul"}, {"countryCode", "KR"}}},
         {"profiles", {{{"network", "LinkedIn"}, {"url", "https://linkedin.com/in/kim"}}}}}},
       {"work", {{{"name", "Nexon"}, {"position", "Level Designer"}, {"startDate", "2020"}}}},
       {"skills", {{{"name", "Level design"}, {"keywords", {"Blockout", "Pacing"}}}}},
       {"projects", {{{"name", "Mod"}, {"highlights", {"Featured on the workshop"}}}}},
       {"awards", {{{"title", "Best level"}}}}});
  ASSERT_EQ(foreign.status, 200) << foreign.body;
  // The résumé is named after the label, not after the person, Kim Lee.
  EXPECT_EQ(foreign.json()["name"], "Level Designer");
  EXPECT_EQ(foreign.json()["personalInfo"]["location"], "Seoul, KR");
  EXPECT_EQ(foreign.json()["personalInfo"]["linkedIn"], "https://linkedin.com/in/kim");
  // The keywords are taken over as technical skills, and the theme they stood under, Level design,
  // is not added as a skill.
  EXPECT_EQ(foreign.json()["skills"]["technical"], json({"Blockout", "Pacing"}));
  // The project came without a description, so its highlight takes that place. A project with
  // neither is refused in the table below.
  EXPECT_EQ(foreign.json()["projects"][0]["description"], "Featured on the workshop");

  // The two imports above have already stored résumés, so the count is remembered here instead of
  // expecting an empty list.
  const auto before = list().size();
  // The messages name fields as the uploaded file does, such as work[0].position, so users can
  // find the place in their own file. The date 2019-13 has the right shape but no such month, so a
  // check of the pattern alone would let it through.
  static const struct {
    const char* file;
    const char* message;
  } refused[] = {
      {R"({"basics":{"email":"not-an-address"}})", "basics.email must be an e-mail address"},
      {R"({"work":[{"name":"Nexon","position":"Designer","startDate":"March 2020"}]})",
       "work[0].startDate must be a date as YYYY, YYYY-MM or YYYY-MM-DD"},
      {R"({"work":[{"name":"Nexon"}]})", "work[0].position is required"},
      {R"({"education":[{"institution":"KAIST","studyType":"BSc","endDate":"2019-13"}]})",
       "education[0].endDate must be a date as YYYY, YYYY-MM or YYYY-MM-DD"},
      {R"({"skills":"C++"})", "skills must be a list or null"},
      {R"({"projects":[{"name":"Mod"}]})", "projects[0] needs a description or highlights"},
      {R"({"basics":{"url":"ftp://kim.example"}})",
       "basics.url must be a web address starting with http:// or https://"},
      {R"([1,2])", "A JSON Resume file is a JSON object"},
  };
  for (const auto& c : refused) {
    const auto answer = send("POST", "/api/resumes/import", c.file, bearer(key));
    EXPECT_EQ(answer.status, 400) << c.file;
    EXPECT_EQ(answer.json()["message"], c.message) << c.file;
  }
  EXPECT_EQ(list().size(), before);
}

}  // namespace
}  // namespace korvane::server::testing
