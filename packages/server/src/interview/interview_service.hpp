#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "core/clock.hpp"
#include "core/status.hpp"
#include "interview/session_record.hpp"

namespace korvane::server {

class AiService;
class Database;

inline constexpr std::size_t max_answer_chars = 10000;

// One answer as the HTTP route or the feedback channel received it. The question is named by
// id, else by index, else it is the session's current question.
struct AnswerInput {
  std::optional<std::string> question_id;
  std::optional<std::int64_t> question_index;
  std::string transcript;
  double duration = 0;
  double confidence = 0;
};

// Reads an answer from a request body: the text under `text_key` ("response" over HTTP,
// "content" on the feedback channel), optional questionId, questionIndex, duration (seconds)
// and confidence (0-1). Members of the wrong kind are refused; `allowed` lists the members the
// body may have besides those.
Result<AnswerInput> read_answer_input(const nlohmann::json& body, std::string_view text_key,
                                      std::span<const std::string_view> allowed);

struct AnswerOutcome {
  InterviewSession session;
  int question_index = 0;  // of the question answered
  int response_index = 0;  // of its response in session.responses
};

// Interview practice: sessions, their questions, the scoring of answers and the final
// analysis. Questions and scores come from the AI provider routed for interviewQuestions and
// interviewFeedback; when it does not answer usably, the built-in question bank and the
// heuristic scorer stand in and the records say so (source "bank" / "heuristic" with the
// reason). Every change is stored before it is answered, so a session interrupted by a restart
// goes on where it stopped.
class InterviewService {
 public:
  InterviewService(Database& database, AiService& ai) : database_(database), ai_(ai) {}

  // body { studioId, config }: a blank studioId means "job-target" (the target job's company
  // names the studio). invalid for a refused configuration, not_found for an unknown studio.
  Result<InterviewSession> start(const nlohmann::json& body, SystemTime now);

  Result<std::vector<InterviewSession>> list();
  // not_found when no session has the id.
  Result<InterviewSession> get(const std::string& id);

  // Scores and records an answer. conflict for a completed or cancelled session; invalid for
  // an empty or over-long answer or a question the session does not have; not_found for an
  // unknown session. A refused answer changes nothing. The same text sent again for the same
  // question (a retry over HTTP after the channel) is recorded once.
  Result<AnswerOutcome> answer(const std::string& id, const AnswerInput& input, SystemTime now);

  // Completes the session with its final analysis and records interview_session_completed.
  // conflict when it is already completed or cancelled.
  Result<InterviewSession> complete(const std::string& id, SystemTime now);

  Result<nlohmann::json> stats();

 private:
  Database& database_;
  AiService& ai_;
};

}  // namespace korvane::server
