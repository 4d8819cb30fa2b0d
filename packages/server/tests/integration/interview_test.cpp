/*
 * Takes practice interviews through their whole life over HTTP and the WebSocket channel: a
 * session is started, its questions are answered and scored, and it is completed and counted in
 * the statistics. Each test first chooses who writes the questions and scores the answers: a
 * FakeProvider running interviewer_model, or a closed port that forces the server back on its
 * question bank and heuristic. Answers normally go to the session's current question, so their
 * order matters, and completing a session ends it for further answers. Several tests compare the
 * whole session document before and after a call to show that nothing else moved.
 */
#include <algorithm>

#include "support/fake_provider.hpp"
#include "support/server_fixture.hpp"
#include "support/websocket_client.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

// Wraps the content in a chat completion answer. The content is dumped to a string first, because
// the message carries its JSON as text, and the model name is echoed from the request.
std::string completion(const json& content, const json& request) {
  return json{{"model", request["model"]},
              {"choices", {{{"message", {{"role", "assistant"}, {"content", content.dump()}}}}}},
              {"usage", {{"prompt_tokens", 200}, {"completion_tokens", 60}}}}
      .dump();
}

// A local model that plays interviewer: it writes the questions it is asked for (numbered,
// with an interviewer) and scores every answer 82, offering a follow-up when one is asked for.
FixtureAnswer interviewer_model(const FixtureRequest& request) {
  const auto body = json::parse(request.body);
  // The two kinds of call are told apart by wording: a phrase in the system message marks a
  // request for questions, and everything else is treated as an answer to score. Rewording the
  // server's prompts means changing the phrases here too.
  const std::string system = body["messages"][0]["content"];
  const std::string prompt = body["messages"][1]["content"];
  if (system.find("preparing a practice interview") != std::string::npos) {
    // Skips the 14 characters of the phrase; stoi then reads digits up to the first other
    // character, so "Write exactly 3 ..." gives 3. The number has to follow the phrase directly.
    const auto at = prompt.find("Write exactly ") + 14;
    const int count = std::stoi(prompt.substr(at));
    json questions = json::array();
    // Numbering starts at 1, so questions[1] of a session reads "Model question 2?". The duration
    // of 9999 is too long on purpose, to show that the server limits what a model returns.
    for (int i = 1; i <= count; ++i) {
      questions.push_back({{"question", "Model question " + std::to_string(i) + "?"},
                           {"type", i == 1 ? "intro" : "technical"},
                           {"difficulty", "hard"},
                           {"expectedDuration", 9999},
                           {"tags", {"unreal engine"}}});
    }
    questions.push_back({{"question", "   "}});  // blank: dropped
    return {.body = completion({{"questions", questions},
                                {"interviewer",
                                 {{"name", "Dana Voss"}, {"role", "Lead Engineer"},
                                  {"background", "Ten years of engine work"},
                                  {"style", "Direct"}}}},
                               body)};
  }
  json feedback{{"score", 82},
                {"feedback", "Clear story with a measured result."},
                {"strengths", {"Concrete numbers"}},
                {"improvements", {"Say more about the team"}},
                {"star",
                 {{"situation", true}, {"task", true}, {"action", true}, {"result", true},
                  {"resultQuantified", true}}}};
  // The follow-up is offered only on request, so finding it in a session proves that the server
  // asked for one.
  if (prompt.find("as nextQuestion") != std::string::npos) {
    feedback["nextQuestion"] = "Following up on your build work: how did you measure it?";
  }
  return {.body = completion(feedback, body)};
}

// Worded to satisfy every part of the heuristic's STAR check: a situation, a task, actions, and a
// result with figures. The heuristic tests depend on this text, so a change can alter their flags
// and scores.
const std::string good_answer =
    "At my last studio our build took 40 minutes and my task was to speed it up. I profiled "
    "the pipeline, then I set up incremental builds and shared caches because most time went "
    "into recompiling unchanged code. As a result the build dropped to 6 minutes, which "
    "saved the team about 10 hours a week.";

class InterviewTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
    // The rows the tests refer to by id. The resume's summary exists only here, so seeing it in a
    // prompt shows that the server looked the resume up.
    exec_sql(R"sql(
      INSERT INTO studios (id, name, type, data, created_at, updated_at)
      VALUES ('studio-ember', 'Ember Games', 'Indie', '{}', 'd', 'd');
      INSERT INTO jobs (id, title, company, location, posted_date, data, created_at, updated_at)
      VALUES ('job-1', 'Gameplay Programmer', 'Ember Games', 'Remote', '2030-01-02',
              '{"description":"Unreal Engine gameplay"}', 'd', 'd');
      INSERT INTO resumes (id, name, data, created_at, updated_at) VALUES
        ('resume-1', 'Gameplay resume', '{"summary":"Shipped two Unreal titles"}', 'd', 'd');
    )sql");
  }
  // Returns void because ASSERT_EQ needs that. A failure leaves only this helper, and the calling
  // test carries on.
  void use_model(const std::string& base_url) {
    ASSERT_EQ(send_as(key, "PUT", "/api/settings/api-keys",
                      {{"localModelEndpoint", base_url}, {"localModelName", "interviewer:1b"}})
                  .status,
              200);
  }
  // Nothing listens on the port, so calls to the provider fail and the server has to fall back.
  void use_no_model() {
    use_model("http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/v1");
  }
  HttpResult start(const json& body) {
    return send_as(key, "POST", "/api/interview/sessions", body);
  }
  // A refused start is reported but its error body is still returned, so lookups in the result
  // then fail as well.
  json started(const json& config, const std::string& studio = "job-target") {
    const auto answer = start({{"studioId", studio}, {"config", config}});
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json();
  }
  HttpResult respond(const std::string& id, const json& body) {
    return send_as(key, "POST", "/api/interview/sessions/" + id + "/response", body);
  }
  HttpResult complete(const std::string& id) {
    return send("POST", "/api/interview/sessions/" + id + "/complete", "", bearer(key));
  }
  json session(const std::string& id) {
    return get_as(key, "/api/interview/sessions/" + id).json();
  }
  // Trades the key for a ticket, which the WebSocket address carries in its query instead of the
  // key.
  std::string ticket() {
    return send("POST", "/api/auth/ws-ticket", "", bearer(key)).json()["ticket"].get<std::string>();
  }
  std::string key;
};

// A structured interview, whose questions stay as first written; the natural conversation test
// copies this and changes only the style. The resume is given by id alone.
const json job_config{{"roleType", "Gameplay Programmer"},
                      {"experienceLevel", "senior"},
                      {"questionCount", 3},
                      {"conversationStyle", "structured"},
                      {"interviewMode", "job"},
                      {"language", "fr-FR"},
                      {"candidateContext", {{"resumeId", "resume-1"}}},
                      {"targetJob",
                       {{"id", "job-1"},
                        {"title", "Gameplay Programmer"},
                        {"company", "Ember Games"},
                        {"location", "Remote"},
                        {"technologies", {"Unreal Engine"}}}}};

TEST_F(InterviewTest, TheModelWritesQuestionsAndScoresAnswers) {
  FakeProvider model(interviewer_model);
  use_model(model.base_url());
  const auto created = started(job_config);
  const std::string id = created["id"];
  EXPECT_EQ(created["studioId"], "job-target");
  // The studio id is only "job-target", so the name has to come from the job's company.
  EXPECT_EQ(created["studioName"], "Ember Games");
  EXPECT_EQ(created["jobId"], "job-1");
  EXPECT_EQ(created["status"], "active");
  EXPECT_EQ(created["questionSource"],
            (json{{"source", "ai"}, {"provider", "local"}, {"model", "interviewer:1b"}}));
  // The model sent four entries, and the blank one does not count.
  ASSERT_EQ(created["questions"].size(), 3u);
  EXPECT_EQ(created["questions"][0]["id"], "q1");
  EXPECT_EQ(created["questions"][0]["type"], "intro");
  EXPECT_EQ(created["questions"][0]["expectedDuration"], 600);  // held to the 600 s limit
  EXPECT_EQ(created["interviewerPersona"]["name"], "Dana Voss");
  // The model's persona has no studio name; the server adds it.
  EXPECT_EQ(created["interviewerPersona"]["studioName"], "Ember Games");

  const auto requests = model.requests();
  // Searched by path, so other calls the server may make to the provider do not matter.
  const auto chat = std::ranges::find(requests, "/v1/chat/completions", &FixtureRequest::target);
  ASSERT_NE(chat, requests.end());
  const std::string prompt = json::parse(chat->body)["messages"][1]["content"];
  // Each part comes from a different input: the target job, the stored resume, the language code
  // fr-FR, and the experience level.
  for (const char* part : {"Gameplay Programmer at Ember Games", "Shipped two Unreal titles",
                           "in French", "Experience level: senior"}) {
    EXPECT_NE(prompt.find(part), std::string::npos) << part << " in " << prompt;
  }

  const auto answered = respond(id, {{"questionIndex", 0}, {"response", good_answer}});
  ASSERT_EQ(answered.status, 200) << answered.body;
  const auto after = answered.json();
  EXPECT_EQ(after["currentQuestionIndex"], 1);
  const auto analysis = after["responses"][0]["aiAnalysis"];
  EXPECT_EQ(analysis["source"], "ai");
  EXPECT_EQ(analysis["provider"], "local");
  EXPECT_EQ(analysis["model"], "interviewer:1b");
  EXPECT_EQ(analysis["score"], 82);
  EXPECT_EQ(analysis["star"]["resultQuantified"], true);
  EXPECT_EQ(after["questions"][0]["score"], 82);
  EXPECT_EQ(after["questions"][0]["response"], good_answer);
  // Structured: the next question stays as written.
  EXPECT_EQ(after["questions"][1]["question"], "Model question 2?");

  // The same answer again (the HTTP retry after the channel) is recorded once, not rescored.
  const auto requests_before = model.requests().size();
  // The added blanks must not make this a different answer. It names question 0 again although the
  // session has already moved on to question 1.
  const auto again = respond(id, {{"questionIndex", 0}, {"response", "  " + good_answer + " "}});
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.json()["responses"].size(), 1u);
  EXPECT_EQ(model.requests().size(), requests_before);

  const auto done = complete(id);
  ASSERT_EQ(done.status, 200) << done.body;
  const auto final_analysis = done.json()["finalAnalysis"];
  EXPECT_EQ(done.json()["status"], "completed");
  EXPECT_EQ(final_analysis["analysisSource"], "ai");
  // Counts answers and not questions, so the two unanswered ones appear nowhere in it.
  EXPECT_EQ(final_analysis["provenanceCounts"],
            (json{{"ai", 1}, {"heuristic", 0}, {"unknown", 0}}));
  // Averaged over scored answers only, here a single 82, while the overall score divides by all
  // three questions: 82 / 3 = 27.33, kept as 27.
  EXPECT_EQ(final_analysis["aiAverageScore"], 82.0);
  EXPECT_EQ(final_analysis["overallScore"], 27);  // 82 over three questions, two unanswered
  EXPECT_EQ(final_analysis["unanswered"], 2);
  EXPECT_EQ(done.json()["score"], 27);
  EXPECT_TRUE(done.json()["duration"].is_string());
  EXPECT_EQ(final_analysis["strengths"], json::array({"Concrete numbers"}));

  const auto history =
      get_as(key, "/api/gamification/progress").json()["data"]["stats"]["actionHistory"];
  // Looks for the entry anywhere in the history, since other actions may be recorded beside it.
  EXPECT_TRUE(std::ranges::any_of(history, [](const json& entry) {
    return entry["action"] == "interview_session_completed";
  })) << history.dump();
}

TEST_F(InterviewTest, NaturalConversationRewritesTheNextQuestionFromTheAnswer) {
  FakeProvider model(interviewer_model);
  use_model(model.base_url());
  auto config = job_config;
  config["conversationStyle"] = "natural";
  const std::string id = started(config)["id"];
  // Without a questionIndex the answer goes to the current question, here the first.
  const auto after = respond(id, {{"response", good_answer}}).json();
  EXPECT_EQ(after["questions"][1]["question"],
            "Following up on your build work: how did you measure it?");
  // Only the question directly after the answer is rewritten; later ones keep their text.
  EXPECT_EQ(after["questions"][2]["question"], "Model question 3?");
}

TEST_F(InterviewTest, WithoutAProviderTheBankAsksAndTheHeuristicScores) {
  use_no_model();
  const auto created = started({{"roleType", "Gameplay Programmer"},
                                {"experienceLevel", "mid"},
                                {"questionCount", 5},
                                {"focusAreas", {"performance"}}},
                               "studio-ember");
  const std::string id = created["id"];
  EXPECT_EQ(created["studioName"], "Ember Games");
  EXPECT_EQ(created["questionSource"]["source"], "bank");
  // The session says why it fell back on the bank, so a user can tell an unreachable model from a
  // missing one.
  EXPECT_NE(created["questionSource"]["reason"].get<std::string>().find("could not be reached"),
            std::string::npos);
  const auto questions = created["questions"];
  ASSERT_EQ(questions.size(), 5u);
  EXPECT_EQ(questions[0]["type"], "intro");
  EXPECT_EQ(questions[4]["type"], "closing");
  for (const auto& question : questions) EXPECT_EQ(question["source"], "bank");
  EXPECT_FALSE(created["interviewerPersona"]["name"].get<std::string>().empty());

  // Answers question 1 while question 0 is still open. The answer becomes responses[0], because
  // responses are kept in order of arrival, and the current question becomes the one after it, 2.
  const auto answered = respond(id, {{"questionIndex", 1}, {"response", good_answer}});
  ASSERT_EQ(answered.status, 200) << answered.body;
  const auto analysis = answered.json()["responses"][0]["aiAnalysis"];
  EXPECT_EQ(analysis["source"], "heuristic");
  EXPECT_NE(analysis["fallbackReason"].get<std::string>().find("could not be reached"),
            std::string::npos);
  EXPECT_EQ(analysis["star"],
            (json{{"situation", true}, {"task", true}, {"action", true}, {"result", true},
                  {"resultQuantified", true}}));
  // A lower bound instead of an exact score leaves room to tune the heuristic.
  EXPECT_GE(analysis["score"].get<int>(), 70);
  EXPECT_EQ(analysis["breakdown"]["criteria"].size(), 5u);
  EXPECT_EQ(answered.json()["currentQuestionIndex"], 2);

  // Filler words and no story: this must score below the full answer, whatever the exact numbers
  // are.
  const auto weak = respond(id, {{"questionIndex", 2}, {"response", "um basically I guess it was fine"}});
  ASSERT_EQ(weak.status, 200);
  EXPECT_LT(weak.json()["responses"][1]["aiAnalysis"]["score"].get<int>(),
            analysis["score"].get<int>());

  const auto done = complete(id).json();
  EXPECT_EQ(done["finalAnalysis"]["analysisSource"], "heuristic");
  EXPECT_EQ(done["finalAnalysis"]["provenanceCounts"]["heuristic"], 2);
  // Null and not 0, since no answer was scored by a model and a zero would read as a poor result.
  EXPECT_TRUE(done["finalAnalysis"]["aiAverageScore"].is_null());
  EXPECT_FALSE(done["finalAnalysis"]["recommendations"].empty());
}

TEST_F(InterviewTest, StatisticsFollowCompletedSessionsAndTheirTrend) {
  use_no_model();
  auto stats = get_as(key, "/api/interview/stats").json();
  EXPECT_EQ(stats["totalSessions"], 0);
  EXPECT_EQ(stats["improvementTrend"], 0.0);

  // With a single question, the one answer settles the session's score and no unanswered question
  // pulls it down.
  const json config{{"questionCount", 1}, {"includeStudioSpecific", false}};
  int last_score = 0;
  // The weak answer comes first and the strong one second, which is what makes the trend positive;
  // swapping them would turn it round. Both must be const char* for the braced list to have one
  // type.
  for (const auto* answer : {"It went fine.", good_answer.c_str()}) {
    const std::string id = started(config)["id"];
    ASSERT_EQ(respond(id, {{"response", answer}}).status, 200);
    last_score = complete(id).json()["score"];
  }
  started(config);  // still active: counted, but not scored
  stats = get_as(key, "/api/interview/stats").json();
  EXPECT_EQ(stats["totalSessions"], 3);
  EXPECT_EQ(stats["completedSessions"], 2);
  EXPECT_EQ(stats["activeSessions"], 1);
  // One answer from each completed session; the third session has none.
  EXPECT_EQ(stats["totalResponses"], 2);
  EXPECT_EQ(stats["heuristicScoredResponses"], 2);
  EXPECT_EQ(stats["lastScore"], last_score);
  EXPECT_GT(stats["improvementTrend"].get<double>(), 0);

  const auto list = get_as(key, "/api/interview/sessions").json();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["status"], "active");  // newest first
}

TEST_F(InterviewTest, RefusedCallsChangeNothing) {
  use_no_model();
  const std::string id = started({{"questionCount", 3}})["id"];
  // One recorded answer gives the refused calls something they could damage.
  ASSERT_EQ(respond(id, {{"response", good_answer}}).status, 200);
  const auto before = session(id);

  // Each body breaks one rule. Index 3 is one past the end, as three questions are numbered 0 to
  // 2, and the last body tries to supply its own score.
  const struct {
    const char* what;
    json body;
    int status;
  } answers[] = {
      {"empty answer", {{"response", "   "}}, 400},
      {"missing answer", json::object(), 400},
      {"over-long answer", {{"response", std::string(10001, 'a')}}, 400},
      {"unknown question id", {{"questionId", "q99"}, {"response", good_answer}}, 400},
      {"index past the end", {{"questionIndex", 3}, {"response", good_answer}}, 400},
      {"answer of another kind", {{"response", 42}}, 400},
      {"unknown member", {{"response", good_answer}, {"score", 100}}, 400},
  };
  for (const auto& [what, body, status] : answers) {
    const auto answer = respond(id, body);
    EXPECT_EQ(answer.status, status) << what << ": " << answer.body;
    EXPECT_FALSE(answer.json()["message"].get<std::string>().empty()) << what;
  }
  // Compares the whole document, so even a changed timestamp would show.
  EXPECT_EQ(session(id), before);
  EXPECT_EQ(respond("interview-missing", {{"response", good_answer}}).status, 404);
  EXPECT_EQ(complete("interview-missing").status, 404);
  EXPECT_EQ(get_as(key, "/api/interview/sessions/interview-missing").status, 404);

  ASSERT_EQ(complete(id).status, 200);
  const auto completed = session(id);
  // The extra word keeps this from being a repeat of the recorded answer, so the 409 is due to the
  // completed session.
  EXPECT_EQ(respond(id, {{"response", good_answer + " More."}}).status, 409);
  EXPECT_EQ(complete(id).status, 409);
  EXPECT_EQ(session(id), completed);

  EXPECT_EQ(start({{"studioId", "studio-missing"}}).status, 404);
  EXPECT_EQ(start({{"config", {{"questionCount", 99}}}}).status, 400);
  EXPECT_EQ(start({{"config", {{"interviewMode", "arcade"}}}}).status, 400);
  // The refused starts must leave no session behind, so only the first one is counted.
  EXPECT_EQ(get_as(key, "/api/interview/stats").json()["totalSessions"], 1);
}

TEST_F(InterviewTest, FeedbackArrivesOverTheChannel) {
  use_no_model();
  const std::string id = started({{"questionCount", 2}})["id"];
  WebSocketClient client;
  // 101 is the HTTP status for switching protocols: the socket is open.
  ASSERT_EQ(client.connect(server->port(), "/api/ws/interview?ticket=" + ticket()), 101);

  ASSERT_TRUE(client.send_text(
      json{{"type", "submit_response"}, {"sessionId", id}, {"content", good_answer}}.dump()));
  auto frame = client.receive_text(20000);
  ASSERT_TRUE(frame);
  auto feedback = json::parse(*frame);
  EXPECT_EQ(feedback["type"], "response_feedback");
  EXPECT_EQ(feedback["sessionId"], id);
  // Success and failure share one frame shape: here the error is null, and for a failed submission
  // the feedback is null and the error is set.
  EXPECT_TRUE(feedback["error"].is_null());
  EXPECT_EQ(feedback["feedback"]["source"], "heuristic");
  EXPECT_EQ(feedback["questionIndex"], 0);
  EXPECT_EQ(feedback["responseIndex"], 0);
  EXPECT_EQ(feedback["isComplete"], false);
  // Read back over HTTP, which shows that the answer was stored and not just scored for the
  // channel.
  EXPECT_EQ(session(id)["responses"][0]["transcript"], good_answer);

  // Changed text makes this a new answer. It goes to the second of two questions, so the interview
  // is then complete.
  ASSERT_TRUE(client.send_text(
      json{{"type", "submit_response"}, {"sessionId", id}, {"content", good_answer + " Again."}}
          .dump()));
  // If no frame arrives, an empty object is parsed instead, so the checks below fail one by one
  // and the parser does not throw.
  feedback = json::parse(client.receive_text(20000).value_or("{}"));
  EXPECT_EQ(feedback["questionIndex"], 1);
  EXPECT_EQ(feedback["isComplete"], true);

  ASSERT_TRUE(client.send_text(
      json{{"type", "submit_response"}, {"sessionId", "interview-missing"}, {"content", "Hello there"}}
          .dump()));
  feedback = json::parse(client.receive_text(20000).value_or("{}"));
  // The id is echoed even for an unknown session, so a client can match the failure to what it
  // sent.
  EXPECT_EQ(feedback["sessionId"], "interview-missing");
  EXPECT_TRUE(feedback["feedback"].is_null());
  EXPECT_EQ(feedback["error"], "Interview session not found");

  // Uses the same socket again: the failed submission before it must not have closed the channel.
  ASSERT_TRUE(client.send_text("not json"));
  feedback = json::parse(client.receive_text(5000).value_or("{}"));
  EXPECT_EQ(feedback["type"], "error");
}

TEST_F(InterviewTest, AnInterruptedSessionResumesAfterARestart) {
  use_no_model();
  const std::string id = started({{"questionCount", 3}})["id"];
  ASSERT_EQ(respond(id, {{"response", good_answer}}).status, 200);
  // Taken after an answer, so the comparison below covers the recorded response and its analysis
  // as well as the questions.
  const auto before = session(id);

  server->kill_hard();
  start_server();
  // The new process has none of the old one's memory, so the session must come from stored data.
  // The key minted before the restart has to work still.
  EXPECT_EQ(session(id), before);
  // New text again, so it counts as a second answer and moves the session from question 1 to 2.
  const auto resumed = respond(id, {{"response", good_answer + " Twice."}});
  ASSERT_EQ(resumed.status, 200) << resumed.body;
  EXPECT_EQ(resumed.json()["currentQuestionIndex"], 2);
  EXPECT_EQ(resumed.json()["responses"].size(), 2u);
}

}  // namespace
}  // namespace korvane::server::testing
