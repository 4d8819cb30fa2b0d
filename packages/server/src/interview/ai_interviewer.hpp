#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/chat_types.hpp"
#include "interview/session_config.hpp"
#include "interview/session_record.hpp"

namespace korvane::server {

// What a practice session is about, as the prompts tell it to the model.
struct InterviewContext {
  SessionBrief brief;
  std::string studio_name;
  std::string resume_text;  // empty when the session names no resume
};

// The prompt (purpose interviewQuestions) that asks for `count` questions and an interviewer
// as { questions: [{ question, type, difficulty, expectedDuration, tags, followUps }],
// interviewer: { name, role, background, style } }, in the session's language.
ChatRequest question_prompt(const InterviewContext& context, int count);

struct WrittenQuestions {
  std::vector<InterviewQuestion> questions;  // source "ai", ids q1, q2…; never more than asked
  std::optional<InterviewerPersona> persona;
};

// The questions of a reply: blank and repeated questions dropped, unknown types read as
// behavioral, durations held to 30-600 seconds. Nothing when no question is usable.
std::optional<WrittenQuestions> parse_questions(std::string_view reply, int count);

// The prompt (purpose interviewFeedback) that asks for a score from 0 to 100, feedback,
// strengths, improvements and the STAR check of one answer; with `next` it also asks for the
// next question of a natural conversation, of that question's type, as nextQuestion.
ChatRequest feedback_prompt(const InterviewContext& context, const InterviewQuestion& question,
                            std::string_view answer, const InterviewQuestion* next);

struct WrittenFeedback {
  AnswerAnalysis analysis;    // source still to be set by the caller
  std::string next_question;  // empty when none was asked for or given
};

// The assessment in a reply; nothing without a numeric score and non-blank feedback. A reply
// without a STAR check gets the one the answer's own wording shows.
std::optional<WrittenFeedback> parse_feedback(std::string_view reply, std::string_view answer);

}  // namespace korvane::server
