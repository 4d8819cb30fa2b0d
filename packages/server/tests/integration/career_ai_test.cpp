/*
 * Exercises the AI routes over HTTP with a ScriptedModel that gives prepared replies in order. A
 * test lists the replies, saves the model's address as the server's local model, calls a route,
 * then checks both what was stored and what the model was sent. SetUp leaves one profile and one
 * resume that the tests build on. The order of calls has to match the order of the replies, and a
 * repair request uses up a reply of its own.
 */
#include "support/scripted_model.hpp"
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

// The AI actions of resumes, cover letters and skills against a scripted model on loopback:
// a usable reply is stored, a malformed one is repaired with one more request, and without a
// provider the answer is 503 naming what to set up, with nothing stored.
class CareerAiTest : public ServerTest {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can count on the profile
  // and on resume_id.
  void SetUp() override {
    start_server();
    key = mint_key();
    ASSERT_EQ(send_as(key, "PUT", "/api/user/profile",
                      {{"name", "Ada Park"},
                       {"email", "ada@example.com"},
                       {"linkedin", "https://www.linkedin.com/in/ada"}})
                  .status,
              200);
    // The extra braces around the experience and project entries make arrays holding one object
    // each, so 0 is the only valid index in either list.
    const auto created = send_as(
        key, "POST", "/api/resumes",
        {{"name", "Gameplay Resume"},
         {"personalInfo", {{"name", "Ada Park"}, {"email", "ada@example.com"}}},
         {"summary", "Gameplay programmer."},
         {"experience",
          {{{"title", "Gameplay Programmer"}, {"company", "Ember"}, {"description", "Combat."}}}},
         {"projects", {{{"title", "Jam game"}, {"description", "A 48-hour jam game."}}}}});
    ASSERT_EQ(created.status, 200) << created.body;
    resume_id = created.json()["id"];
  }

  // Saved on the server, so it replaces the model set before. A test that creates several models
  // calls this again for each one, as their addresses differ.
  void use_model(const std::string& endpoint) {
    ASSERT_EQ(send_as(key, "PUT", "/api/settings/api-keys",
                      {{"localModelEndpoint", endpoint}, {"localModelName", "tiny"}})
                  .status,
              200);
  }
  // Still configures a model, but on a loopback port where nothing listens, so requests fail on
  // connecting and not for want of a setting.
  void use_no_model() {
    use_model("http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/v1");
  }
  HttpResult post(const std::string& path, const json& body) {
    return send_as(key, "POST", path, body);
  }
  // Fetches the resume again on each call, so assertions see what was stored and not what an
  // action answered.
  json resume() { return get_as(key, "/api/resumes/" + resume_id).json(); }

  std::string key;
  std::string resume_id;
};

// The index values refer to positions in the resume from SetUp. Title and company are left out on
// purpose: the first test checks that the company survives the merge.
const std::string enhanced = json{
    {"summary", "Gameplay programmer who builds responsive melee combat."},
    {"experience",
     {{{"index", 0},
       {"description", "Built melee combat systems for a shipped action game."},
       {"achievements", {"Owned hit reactions and combos"}}}}},
    {"projects", {{{"index", 0}, {"description", "A 48-hour jam game with tight controls."}}}}}
                                 .dump();

TEST_F(CareerAiTest, EnhanceStoresAUsableReply) {
  // The JSON comes inside a Markdown code fence, which has to be removed before it can be parsed.
  ScriptedModel model({"```json\n" + enhanced + "\n```"});
  use_model(model.base_url());
  const auto answer = post("/api/resumes/" + resume_id + "/ai-enhance", json::object());
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.json()["summary"], "Gameplay programmer who builds responsive melee combat.");
  EXPECT_EQ(resume()["experience"][0]["achievements"][0], "Owned hit reactions and combos");
  // The reply names no company, so this value has to come from the stored entry that index 0
  // points to.
  EXPECT_EQ(resume()["experience"][0]["company"], "Ember");
  EXPECT_EQ(resume()["projects"][0]["description"], "A 48-hour jam game with tight controls.");
  // The first message of the first request, which carries the instructions and the expected JSON
  // Schema.
  const auto system = model.conversations()[0][0]["content"].get<std::string>();
  EXPECT_NE(system.find("JSON Schema"), std::string::npos);
}

TEST_F(CareerAiTest, AMalformedReplyIsRepairedOnce) {
  // One reply without JSON, one with well-formed JSON pointing at entry 7 of a one-entry list, and
  // one lacking a required field. The last two parse, so they are caught only by checking them
  // against the resume and the schema.
  static const struct {
    const char* first_reply;
    const char* reason;
  } cases[] = {
      {"I improved your resume! It now reads better.", "the reply held no JSON object"},
      {R"({"summary":"x","experience":[{"index":7,"description":"Nope"}],"projects":[]})",
       "experience index 7 does not exist in the resume"},
      {R"({"summary":"x","experience":[{"index":0}],"projects":[]})",
       "experience[0].description is required"},
  };
  // The resume carries over from case to case. That does no harm, as the enhanced reply keeps the
  // single experience entry that the next case refers to.
  for (const auto& c : cases) {
    ScriptedModel model({c.first_reply, enhanced});
    use_model(model.base_url());
    const auto answer = post("/api/resumes/" + resume_id + "/ai-enhance", json::object());
    ASSERT_EQ(answer.status, 200) << c.first_reply << ": " << answer.body;
    // One request for the bad reply and one for the repair. It is fatal because the next check
    // reads the second conversation.
    ASSERT_EQ(model.conversations().size(), 2u) << c.first_reply;
    // The repair request tells the model what was wrong with its first reply.
    EXPECT_NE(model.last_message(1).find(c.reason), std::string::npos)
        << c.first_reply << ": " << model.last_message(1);
  }
}

TEST_F(CareerAiTest, TwoBadRepliesOrNoProviderStoreNothing) {
  const auto before = resume();
  {
    // Fails in two different ways, by syntax and then by type, and still counts as two bad
    // replies; there is no third request to rescue it.
    ScriptedModel model({"not json", R"({"summary": 5})"});
    use_model(model.base_url());
    const auto answer = post("/api/resumes/" + resume_id + "/ai-enhance", json::object());
    EXPECT_EQ(answer.status, 503);
    EXPECT_NE(answer.json()["message"].get<std::string>().find("answered twice without usable JSON"),
              std::string::npos);
  }
  use_no_model();
  // Spelling out the pair type in the first entry fixes the element type for the braced entries
  // after it. The cover letter and skills requests ask to save, so anything stored in spite of the
  // failure would appear in the lists below.
  for (const auto& [path, body] :
       {std::pair<std::string, json>{"/api/resumes/" + resume_id + "/ai-enhance", json::object()},
        {"/api/resumes/" + resume_id + "/ai-score", json::object()},
        {"/api/ai/analyze-resume", {{"resumeId", resume_id}}},
        {"/api/resumes/from-questions/generate", {{"targetRole", "Gameplay Programmer"}}},
        {"/api/cover-letters/generate",
         {{"company", "Riot Games"}, {"position", "Engineer"}, {"save", true}}},
        {"/api/skills/extract", {{"text", "I ran a guild of 200 players."}, {"save", true}}}}) {
    const auto answer = post(path, body);
    EXPECT_EQ(answer.status, 503) << path << ": " << answer.body;
    const auto message = answer.json()["message"].get<std::string>();
    EXPECT_NE(message.find("could not be reached"), std::string::npos) << path << ": " << message;
    EXPECT_NE(message.find("under Settings → AI providers"), std::string::npos) << message;
  }
  EXPECT_EQ(resume()["summary"], before["summary"]);
  // Empty even though the request set "save": a failed generation leaves no partial letter.
  EXPECT_EQ(get_as(key, "/api/cover-letters").json(), json::array());
  EXPECT_EQ(get_as(key, "/api/skills/mappings").json()["data"], json::array());
}

TEST_F(CareerAiTest, ScoreAndAnalysisAreKeptOnTheResume) {
  const std::string score = json{{"score", 74},
                                 {"breakdown",
                                  {{"content", 80},
                                   {"impact", 60},
                                   {"keywords", 70},
                                   {"formatting", 90},
                                   {"gamingRelevance", 85}}},
                                 {"strengths", {"Clear role"}},
                                 {"improvements", {"Quantify the combat work"}},
                                 {"summary", "Solid but thin."}}
                              .dump();
  const std::string analysis = json{{"atsScore", 68},
                                    {"strengths", {"Engine named"}},
                                    {"weaknesses", {"Short summary"}},
                                    {"suggestions", {"Add metrics"}},
                                    {"keywords", {"gameplay"}},
                                    {"summary", "Readable."}}
                                 .dump();
  // The score comes first because ai-score is called before analyze-resume.
  ScriptedModel model({score, analysis});
  use_model(model.base_url());
  // An empty jobId counts as no job and the resume is scored on its own; an unknown id further
  // down gives 404.
  const auto scored = post("/api/resumes/" + resume_id + "/ai-score", {{"jobId", ""}});
  ASSERT_EQ(scored.status, 200) << scored.body;
  EXPECT_EQ(scored.json()["score"], 74);
  EXPECT_EQ(scored.json()["provider"], "local");
  const auto analysed = post("/api/ai/analyze-resume", {{"resumeId", resume_id}});
  ASSERT_EQ(analysed.status, 200) << analysed.body;
  // Read after both calls, so this also shows that saving the analysis left the earlier score in
  // place.
  EXPECT_EQ(resume()["aiScore"]["breakdown"]["impact"], 60);
  EXPECT_EQ(resume()["aiAnalysis"]["atsScore"], 68);
  // Both scripted replies are used by now; an unknown id answers 404 and not the 503 of a failing
  // model.
  EXPECT_EQ(post("/api/resumes/" + resume_id + "/ai-score", {{"jobId", "job-missing"}}).status,
            404);
  EXPECT_EQ(post("/api/ai/analyze-resume", {{"resumeId", "resume-missing"}}).status, 404);
}

TEST_F(CareerAiTest, QuestionsThenSynthesisCreateAResumeWithProfileContacts) {
  // The replies carry no ids, and the first category is capitalised. The server numbers the
  // questions from q1 and lowercases the category, as the check on list[0] shows.
  const std::string questions =
      R"({"questions":[{"question":"Which games have you shipped?","category":"Experience"},
        {"question":"Which engines do you know best?","category":"skills"},
        {"question":"What project are you proudest of?","category":"projects"}]})";
  // Contains a made-up name and email, to show that contact details from the model do not end up
  // on the resume.
  const std::string written = json{
      {"name", "Gameplay Programmer Resume"},
      {"personalInfo", {{"name", "Invented Name"}, {"email", "made@up.example"}}},
      {"summary", "Gameplay programmer who shipped Ember Saga."},
      {"experience", {{{"title", "Gameplay Programmer"}, {"company", "Ember Studio"}}}},
      {"skills", {{"technical", {"Unreal Engine", "C++"}}}},
      {"gamingExperience", {{"gameEngines", "Gameplay Programmer"}}}}.dump();
  ScriptedModel model({questions, written});
  use_model(model.base_url());
  const auto generated = post("/api/resumes/from-questions/generate",
                              {{"targetRole", "Gameplay Programmer"}, {"experienceLevel", "Mid"}});
  ASSERT_EQ(generated.status, 200) << generated.body;
  const auto list = generated.json()["questions"];
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (json{{"id", "q1"},
                           {"question", "Which games have you shipped?"},
                           {"category", "experience"}}));
  // Sends each question back with its id and category, adding an answer, as a client would after
  // the first step.
  json answers = json::array();
  for (const auto& question : list) {
    answers.push_back({{"id", question["id"]},
                       {"question", question["question"]},
                       {"answer", "Ember Saga on PC, in Unreal Engine with C++."},
                       {"category", question["category"]}});
  }
  const auto created =
      post("/api/resumes/from-questions/synthesize", {{"questionsAndAnswers", answers}});
  ASSERT_EQ(created.status, 200) << created.body;
  // Hides the fixture's resume() for the rest of the test: this is the newly created resume, not
  // the one from SetUp.
  const auto resume = created.json();
  EXPECT_EQ(resume["name"], "Gameplay Programmer Resume");
  EXPECT_EQ(resume["personalInfo"]["name"], "Ada Park");  // from the profile, not the model
  // The profile calls this field "linkedin" and the resume "linkedIn", so the value is carried
  // over under another key.
  EXPECT_EQ(resume["personalInfo"]["linkedIn"], "https://www.linkedin.com/in/ada");
  EXPECT_EQ(resume["skills"]["technical"], json({"Unreal Engine", "C++"}));
  // The second request must hold what the user answered, or the resume would be written without
  // it.
  EXPECT_NE(model.last_message(1).find("Ember Saga on PC"), std::string::npos);

  // A role of blanks counts as missing. The request below is refused as well, since its only
  // answer is empty.
  EXPECT_EQ(post("/api/resumes/from-questions/generate", {{"targetRole", " "}}).status, 400);
  EXPECT_EQ(post("/api/resumes/from-questions/synthesize",
                 {{"questionsAndAnswers", {{{"question", "Q?"}, {"answer", ""}}}}})
                .status,
            400);
}

TEST_F(CareerAiTest, CoverLetterGenerationSavesWhenAskedAndExports) {
  const std::string letter = json{{"content",
                                   {{"opening", "Dear Riot Games team,"},
                                    {"introduction", "I am applying for the Gameplay Engineer role."},
                                    {"body", "At Ember I built the combat of a shipped game."},
                                    {"conclusion", "I would love to talk about the role soon."}}}}
                                 .dump();
  // The same letter twice, one for the draft and one for the saved version.
  ScriptedModel model({letter, letter});
  use_model(model.base_url());
  const auto draft = post("/api/cover-letters/generate",
                          {{"company", "Riot Games"}, {"position", "Gameplay Engineer"}});
  ASSERT_EQ(draft.status, 200) << draft.body;
  EXPECT_EQ(draft.json()["content"]["body"], "At Ember I built the combat of a shipped game.");
  // Without "save" the answer holds just the text: no stored letter comes back, and the list stays
  // empty.
  EXPECT_FALSE(draft.json().contains("coverLetter"));
  EXPECT_EQ(get_as(key, "/api/cover-letters").json(), json::array());

  // A second route to the same generator, this time with a resume, a job description and saving
  // switched on.
  const auto saved = post("/api/ai/generate-cover-letter",
                          {{"company", "Riot Games"},
                           {"position", "Gameplay Engineer"},
                           {"resumeId", resume_id},
                           {"template", "gaming"},
                           {"save", true},
                           {"jobInfo", {{"description", "Build champion gameplay in C++."}}}});
  ASSERT_EQ(saved.status, 200) << saved.body;
  const auto stored = saved.json()["coverLetter"];
  EXPECT_EQ(stored["template"], "gaming");
  EXPECT_EQ(stored["resumeId"], resume_id);
  EXPECT_EQ(stored["personalInfo"]["name"], "Ada Park");
  EXPECT_NE(model.last_message(1).find("Build champion gameplay in C++."), std::string::npos);
  // This is the summary SetUp gave the resume, so finding it shows that resumeId brought the
  // resume's content into the prompt.
  EXPECT_NE(model.last_message(1).find("Gameplay programmer."), std::string::npos);

  const auto file = send("POST", "/api/cover-letters/" + stored["id"].get<std::string>() + "/export",
                         R"({"format":"pdf"})", bearer(key));
  ASSERT_EQ(file.status, 200);
  EXPECT_EQ(file.header("content-type"), "application/pdf");
  // The file name joins the company and position with hyphens in place of spaces. It is given
  // twice, as a plain name and in the UTF-8 form that can also carry other characters.
  EXPECT_EQ(file.header("content-disposition"),
            "attachment; filename=\"Cover-Letter-Riot-Games-Gameplay-Engineer.pdf\"; "
            "filename*=UTF-8''Cover-Letter-Riot-Games-Gameplay-Engineer.pdf");
  EXPECT_EQ(post("/api/cover-letters/generate",
                 {{"company", "Riot"}, {"position", "Engineer"}, {"resumeId", "resume-missing"}})
                .status,
            404);
}

TEST_F(CareerAiTest, SkillAnalysisAddsOnlyNewMappings) {
  // An existing mapping that the model will propose again in lower case.
  ASSERT_EQ(post("/api/skills/mappings",
                 {{"gameExpression", "Raid leader"}, {"transferableSkill", "Team Leadership"}})
                .status,
            200);
  const std::string proposals =
      R"({"summary":"Strong organiser.","mappings":[
        {"gameExpression":"raid leader","transferableSkill":"team leadership","category":"leadership","confidence":80},
        {"gameExpression":"Ran a guild economy","transferableSkill":"Budgeting","category":"analytical","confidence":70,
         "industryApplications":["Finance"],"demandLevel":"medium"}]})";
  ScriptedModel model({proposals});
  use_model(model.base_url());
  const auto answer = post("/api/skills/ai-analyze", json::object());
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto data = answer.json()["data"];
  // Two proposals, but the first differs from the stored mapping only in letter case, so it counts
  // as known and just one is added.
  EXPECT_EQ(data["proposed"], 2);
  EXPECT_EQ(data["added"], 1);
  // The new mapping is first in the answer although it came second in the reply, so the skipped
  // duplicate does not precede it.
  EXPECT_EQ(data["mappings"][0]["transferableSkill"], "Budgeting");
  EXPECT_EQ(data["mappings"][0]["aiGenerated"], true);
  // The mappings already stored are part of the prompt, which lets the model see what is known.
  EXPECT_NE(model.last_message(0).find("Raid leader"), std::string::npos);
  // The one created by hand and the one added from the reply.
  EXPECT_EQ(get_as(key, "/api/skills/mappings").json()["data"].size(), 2u);
}

}  // namespace
}  // namespace korvane::server::testing
