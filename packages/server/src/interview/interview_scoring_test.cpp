/*
 * Checks how interview answers, model replies, session settings and final results are judged, with
 * fixed strings and records built in memory, so no database or model is needed. The first tests
 * cover scoring an answer from its wording alone. The next two feed raw model replies to the
 * parsers and check both what is repaired and what is refused. The remaining tests cover the
 * built-in question bank, the accepted settings and the totals for a whole session. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <set>

#include "interview/ai_interviewer.hpp"
#include "interview/final_analysis.hpp"
#include "interview/heuristic_scorer.hpp"
#include "interview/question_bank.hpp"
#include "interview/session_config.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// The flags are set independently of each other: "We shipped on time." yields a result without an
// action, and "improved things a lot" yields a result that is not quantified because it holds no
// figure, while "80%" does count as one.
TEST(StarMarkers, NameWhatTheAnswerTells) {
  static const struct {
    const char* answer;
    StarCheck expected;
  } cases[] = {
      {"At my last studio the build was slow. My task was to fix it. I profiled it and as a "
       "result it dropped by 80%.",
       {true, true, true, true, true}},
      {"I built a tool and it improved things a lot.", {false, false, true, true, false}},
      {"We shipped on time.", {false, false, false, true, false}},
      {"Nothing much to say here.", {false, false, false, false, false}},
  };
  for (const auto& [answer, expected] : cases) {
    // The answer is streamed after each check because the cases share one loop, and a bare
    // true/false mismatch would not tell which text failed.
    const auto star = star_markers(answer);
    EXPECT_EQ(star.situation, expected.situation) << answer;
    EXPECT_EQ(star.task, expected.task) << answer;
    EXPECT_EQ(star.action, expected.action) << answer;
    EXPECT_EQ(star.result, expected.result) << answer;
    EXPECT_EQ(star.result_quantified, expected.result_quantified) << answer;
  }
}

TEST(HeuristicAnalysis, RewardsStructureAndExplainsItself) {
  const InterviewQuestion story{.id = "q2", .question = "Tell me about a slow build.",
                                .type = "behavioral", .tags = {"performance"}};
  const auto strong = heuristic_analysis(
      "At my last studio our build took 40 minutes and my task was to speed it up. I profiled "
      "the pipeline, then I set up incremental builds because most time went into recompiling "
      "unchanged code and performance mattered for everyone. As a result the build dropped to "
      "6 minutes, which saved the team about 10 hours a week and made iteration much faster.",
      story, {}, "no provider");
  const auto weak = heuristic_analysis("Um, basically it was fine, you know.", story, {}, "no provider");
  // Bounds instead of exact totals let the weights shift a little while a detailed story still has
  // to stay well clear of a vague one.
  EXPECT_GT(strong.score, 70);
  EXPECT_LT(weak.score, 30);
  EXPECT_EQ(strong.provenance.source, "heuristic");
  EXPECT_EQ(strong.provenance.reason, "no provider");
  EXPECT_EQ(strong.breakdown["criteria"].size(), 5u);
  EXPECT_FALSE(weak.improvements.empty());

  // An opening question is no story: STAR is left out and the rest scaled to 100.
  const InterviewQuestion intro{.id = "q1", .question = "Tell me about yourself.", .type = "intro"};
  const auto opening = heuristic_analysis("I am a gameplay programmer.", intro, {}, "");
  EXPECT_EQ(opening.breakdown["criteria"].size(), 4u);
  EXPECT_EQ(opening.breakdown["starChecked"], false);
}

TEST(HeuristicAnalysis, CountsCjkCharactersAsHalfWords) {
  const InterviewQuestion question{.id = "q1", .question = "?", .type = "intro"};
  std::string japanese;
  for (int i = 0; i < 160; ++i) japanese += "\u8a00";  // 160 characters: 80 words' worth
  // The text has no spaces, so counting by blanks would see a single word here instead of 80.
  const auto analysis = heuristic_analysis(japanese, question, {}, "");
  EXPECT_EQ(analysis.breakdown["words"], 80);
}

// Five entries go in and two come out. The second repeats the first once blanks are collapsed, the
// third is empty, and the fifth is over the count of 2. Ids follow the kept order, so the fourth
// entry becomes "q2". The words before the JSON do not stop it from being read.
TEST(ParseQuestions, KeepsUsableQuestionsWithinTheCount) {
  const auto written = parse_questions(
      R"(Sure! {"questions":[{"question":"  Why  games? ","type":"INTRO","expectedDuration":5},
         {"question":"Why  games?"},{"question":""},{"question":"Biggest bug?","type":"odd",
         "difficulty":"brutal","tags":["debugging",3]},{"question":"One more?"}],
         "interviewer":{"name":"Dana","role":"Lead"}})",
      2);
  ASSERT_TRUE(written);
  ASSERT_EQ(written->questions.size(), 2u);
  EXPECT_EQ(written->questions[0].question, "Why games?");
  EXPECT_EQ(written->questions[0].type, "intro");
  // A duration of 5 is raised to 30. Below, the unknown type and difficulty fall back to
  // "behavioral" and "medium", and the tag that is not a string is dropped while its neighbour
  // stays.
  EXPECT_EQ(written->questions[0].expected_duration, 30);
  EXPECT_EQ(written->questions[1].id, "q2");
  EXPECT_EQ(written->questions[1].type, "behavioral");
  EXPECT_EQ(written->questions[1].difficulty, "medium");
  EXPECT_EQ(written->questions[1].tags, std::vector<std::string>{"debugging"});
  EXPECT_EQ(written->persona->name, "Dana");
  // An empty list and plain prose both give no value, which is what makes the service turn to the
  // question bank.
  EXPECT_FALSE(parse_questions(R"({"questions":[]})", 3));
  EXPECT_FALSE(parse_questions("I cannot help with that.", 3));
}

TEST(ParseFeedback, NeedsAScoreAndFeedback) {
  const auto written = parse_feedback(
      R"({"score":140,"feedback":"Good.","strengths":["Clear"],"nextQuestion":"And then?"})",
      "I built it and we shipped it.");
  ASSERT_TRUE(written);
  // A numeric score beyond the range is pulled back, 140 to 100, but a score that is not a number
  // or a blank feedback text refuses the whole reply, as the last two checks show.
  EXPECT_EQ(written->analysis.score, 100);
  EXPECT_TRUE(written->analysis.star.action);  // read from the answer when the reply has none
  EXPECT_EQ(written->next_question, "And then?");
  EXPECT_FALSE(parse_feedback(R"({"score":"high","feedback":"Good."})", ""));
  EXPECT_FALSE(parse_feedback(R"({"score":70,"feedback":"  "})", ""));
}

TEST(QuestionBank, FramesTheSetAndNeverRepeats) {
  auto brief = session_brief(json{{"roleType", "Gameplay Programmer"}, {"questionCount", 8}});
  const auto questions = bank_questions(brief, "Ember Games", 8, 42);
  ASSERT_EQ(questions.size(), 8u);
  EXPECT_EQ(questions.front().type, "intro");
  EXPECT_EQ(questions.back().type, "closing");
  std::set<std::string> texts;
  for (const auto& question : questions) {
    EXPECT_TRUE(texts.insert(question.question).second) << question.question;
    EXPECT_EQ(question.source, "bank");
  }
  // Same brief, count and seed as above. Only the studio name is missing, and without one no
  // question about a specific studio may appear.
  for (const auto& question : bank_questions(brief, "", 8, 42)) {
    EXPECT_NE(question.type, "studio-specific") << question.question;
  }
}

TEST(SessionConfig, RefusesWhatItCannotUse) {
  // Each configuration holds one problem: a count of zero, an unknown level, a wrong kind of
  // value, an unknown member, and a target job with just an id and a title.
  for (const json& config : {json{{"questionCount", 0}}, json{{"experienceLevel", "wizard"}},
                             json{{"focusAreas", "not a list"}}, json{{"surprise", true}},
                             json{{"targetJob", {{"id", "j"}, {"title", "T"}}}}}) {
    EXPECT_FALSE(read_session_config(config)) << config.dump();
  }
  const auto defaults = read_session_config(json::object());
  ASSERT_TRUE(defaults);
  EXPECT_EQ((*defaults)["roleType"], "Generalist");
  EXPECT_EQ((*defaults)["questionCount"], 5);
  EXPECT_EQ((*defaults)["interviewMode"], "studio");
}

TEST(FinalAnalysis, CountsProvenanceAndUnansweredQuestions) {
  InterviewSession session;
  for (const char* id : {"q1", "q2", "q3"}) {
    session.questions.push_back({.id = id, .question = "?", .type = "behavioral"});
  }
  session.responses.push_back({.question_id = "q1", .analysis = {.score = 90, .provenance = {.source = "ai"}}});
  session.responses.push_back({.question_id = "q2", .analysis = {.score = 60, .provenance = {.source = "heuristic"}}});
  const auto analysis = final_analysis(session);
  // An unanswered question counts as zero in the overall score, while the AI average below covers
  // only the answers a model scored, so it stays at 90.
  EXPECT_EQ(analysis.overall_score, 50);  // (90 + 60 + 0) / 3
  EXPECT_EQ(analysis.analysis_source, "mixed");
  EXPECT_EQ(analysis.provenance_counts.ai, 1);
  EXPECT_EQ(analysis.provenance_counts.heuristic, 1);
  EXPECT_EQ(analysis.ai_average_score, 90.0);
  EXPECT_EQ(analysis.unanswered, 1);
  // A session without questions or responses must still give a result, with a source of its own
  // since nothing was scored.
  EXPECT_EQ(final_analysis(InterviewSession{}).analysis_source, "unknown");
}

}  // namespace
}  // namespace korvane::server
