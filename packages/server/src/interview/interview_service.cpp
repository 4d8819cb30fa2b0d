/*
 * Runs practice interviews from the first question to the final analysis, keeping all session
 * state in the database and none between calls. Starting a session checks the request, settles the
 * studio and persona, gets questions and only then stores the record. Answering reads the session,
 * asks the model for a score with no transaction open, then reads the session again and writes the
 * result in a second transaction. Model replies pass through a parser, and when the call or the
 * parsing fails, the question bank or the heuristic scorer supplies the result along with the
 * reason. Completing does its reading, analysis and saving inside one write.
 */
#include "interview/interview_service.hpp"

#include <algorithm>
#include <array>

#include "ai/ai_service.hpp"
#include "ai/reply_fields.hpp"
#include "core/crypto.hpp"
#include "core/json_fields.hpp"
#include "core/text.hpp"
#include "gamification/activity.hpp"
#include "interview/ai_interviewer.hpp"
#include "interview/final_analysis.hpp"
#include "interview/heuristic_scorer.hpp"
#include "interview/persona.hpp"
#include "interview/question_bank.hpp"
#include "interview/session_config.hpp"
#include "interview/session_store.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::string_view session_completed_action = "interview_session_completed";
// These two reasons are stored when the model did reply but its text could not be used. When the
// call itself failed, the error's own message is stored instead, so the record tells the two cases
// apart.
constexpr std::string_view no_usable_questions = "the reply held no usable questions";
constexpr std::string_view no_usable_score = "the reply held no usable score";

// Folds the random bytes into one number, the first byte ending up highest: 0x12 followed by 0x34
// gives 0x1234. It asks for exactly as many bytes as the type holds, so no byte is shifted out
// again.
std::size_t fresh_seed() {
  const auto bytes = random_bytes(sizeof(std::size_t));
  std::size_t seed = 0;
  for (const auto byte : bytes) seed = (seed << 8) | byte;
  return seed;
}

// Loads a session inside a transaction, refusing one that no longer takes answers.
Result<InterviewSession> open_session(Connection& connection, const std::string& id) {
  // The outer result tells whether the read worked and the inner optional whether the session
  // exists, hence the two checks and the double dereference at the end. Both answering and
  // completing load through here, so a finished session is refused the same way in each.
  auto session = load_session(connection, id);
  if (!session) return fail(session.error());
  if (!*session) return fail(Status::not_found("Interview session not found"));
  if ((*session)->finished()) {
    return fail(Status::conflict("This interview session is already " + (*session)->status));
  }
  return std::move(**session);
}

// Gathers what the prompts need from the stored configuration. It opens its own read for the
// resume, so it is called outside the transactions of its callers.
Result<InterviewContext> context_of(Database& database, const InterviewSession& session) {
  InterviewContext context{.brief = session_brief(session.config),
                           .studio_name = session.studio_name};
  const auto* candidate = reply_fields::member(session.config, "candidateContext");
  const auto resume_id = candidate ? reply_fields::text_at(*candidate, "resumeId") : "";
  // Without a candidate context or a resume id the context simply carries no resume text, but a
  // failed read stops the caller instead of quietly prompting without the resume.
  if (!resume_id.empty()) {
    auto text = database.read(
        [&](Connection& connection) { return resume_text_of(connection, resume_id); });
    if (!text) return fail(text.error());
    context.resume_text = std::move(*text);
  }
  return context;
}

// Questions from the model, topped up from the bank when it wrote fewer than asked; the
// bank alone when it gave none.
void write_questions(AiService& ai, const InterviewContext& context, std::size_t seed,
                     InterviewSession& session) {
  const int count = context.brief.question_count;
  auto reply = ai.complete("interviewQuestions", question_prompt(context, count));
  std::optional<WrittenQuestions> written;
  // `written` stays empty both when the call fails and when the reply cannot be parsed, so one
  // check below covers both.
  if (reply) written = parse_questions(reply->text, count);
  if (written) {
    session.questions = std::move(written->questions);
    session.question_origin = {.source = "ai", .provider = reply->provider, .model = reply->model};
    // The model's persona replaces the default one that start() has already set, studio name
    // included, so that name is filled in again from the context. Without a written persona the
    // default stays.
    if (written->persona) {
      session.persona = std::move(*written->persona);
      session.persona.studio_name = context.studio_name;
    }
  } else {
    session.question_origin = {.source = "bank",
                               .reason = reply ? std::string(no_usable_questions)
                                               : reply.error().message()};
  }
  // This also serves the fallback, where `have` is 0 and the bank supplies the whole set. With 5
  // asked and 3 written, the bank is asked for 2, numbering goes on from 4, and the 3 texts are
  // passed along so they are not repeated. The session's origin still says "ai" after such a
  // top-up; the added questions carry their own source.
  const int have = static_cast<int>(session.questions.size());
  if (have < count) {
    std::vector<std::string> asked;
    for (const auto& question : session.questions) asked.push_back(question.question);
    auto more = bank_questions(context.brief, context.studio_name, count - have, seed, have + 1,
                               asked);
    std::ranges::move(more, std::back_inserter(session.questions));
  }
}

// Joins the focus areas and technologies into the list of terms the heuristic scorer looks for in
// an answer. The model path does not use it.
std::vector<std::string> terms_of(const SessionBrief& brief) {
  auto terms = brief.focus_areas;
  terms.insert(terms.end(), brief.technologies.begin(), brief.technologies.end());
  return terms;
}

// The question an answer is for; invalid when the session has no such question.
Result<int> question_for(const InterviewSession& session, const AnswerInput& input) {
  const auto count = static_cast<std::int64_t>(session.questions.size());
  // Checked first, because the fallback to the current index at the end would otherwise point into
  // an empty list.
  if (count == 0) return fail(Status::invalid("This interview session has no questions"));
  // The id takes precedence: when both are given, the index is not looked at, even if it names
  // another question.
  if (input.question_id) {
    const auto found =
        std::ranges::find(session.questions, *input.question_id, &InterviewQuestion::id);
    if (found == session.questions.end()) {
      return fail(Status::invalid("questionId " + *input.question_id +
                                  " is not a question of this session"));
    }
    return static_cast<int>(found - session.questions.begin());
  }
  if (input.question_index) {
    // The comparison is made in 64 bits before the value is narrowed to int, so a large index
    // cannot wrap round into a valid one.
    if (*input.question_index < 0 || *input.question_index >= count) {
      return fail(Status::invalid("questionIndex must be between 0 and " +
                                  std::to_string(count - 1)));
    }
    return static_cast<int>(*input.question_index);
  }
  // Returned without a range check. This relies on answer() never moving the stored index past the
  // last question.
  return session.current_question_index;
}

// Expects a question that already has a response, since the response index would otherwise stay 0.
// The loop runs to the end so that the latest response wins: with answers to q1, q2 and q1 again,
// q1 gives index 2. `id` refers into the session, so the session may be moved only after the loop.
Result<AnswerOutcome> outcome_of(InterviewSession session, int question_index) {
  const auto& id = session.questions[static_cast<std::size_t>(question_index)].id;
  int response_index = 0;
  for (std::size_t i = 0; i < session.responses.size(); ++i) {
    if (session.responses[i].question_id == id) response_index = static_cast<int>(i);
  }
  return AnswerOutcome{std::move(session), question_index, response_index};
}

// Compares the exact text. Transcripts are trimmed before they are compared and stored, so a
// resend that differs only in surrounding blanks still counts as the same answer, while a reworded
// one is recorded as a further response.
bool repeats_last_answer(const InterviewSession& session, int question_index,
                         const std::string& transcript) {
  const auto* previous =
      session.response_to(session.questions[static_cast<std::size_t>(question_index)].id);
  return previous != nullptr && previous->transcript == transcript;
}

}  // namespace

Result<AnswerInput> read_answer_input(const json& body, std::string_view text_key,
                                      std::span<const std::string_view> allowed) {
  JsonFields fields(body);
  std::vector<std::string_view> keys(allowed.begin(), allowed.end());
  keys.insert(keys.end(), {text_key, "questionId", "questionIndex", "duration", "confidence"});
  if (auto known = fields.only(keys); !known) return fail(known.error());
  // The length rule is the service's; this limit only keeps absurd bodies out.
  auto text = fields.text(text_key, max_answer_chars * 4);
  if (!text) return fail(text.error());
  auto question_id = fields.text("questionId", 200);
  if (!question_id) return fail(question_id.error());
  // The range is wide on purpose: an index such as -1 passes here and is refused by question_for,
  // which knows how many questions the session has and can name the valid range.
  auto question_index = fields.integer("questionIndex", -1'000'000, 1'000'000);
  if (!question_index) return fail(question_index.error());
  auto duration = fields.number("duration", 0, 86400);
  if (!duration) return fail(duration.error());
  auto confidence = fields.number("confidence", 0, 1);
  if (!confidence) return fail(confidence.error());
  // A missing id or index stays an empty optional, which is how question_for tells "not given"
  // from a real value. A missing text becomes empty and is refused later by answer().
  return AnswerInput{.question_id = *question_id,
                     .question_index = *question_index,
                     .transcript = text->value_or(""),
                     .duration = duration->value_or(0),
                     .confidence = confidence->value_or(0)};
}

Result<InterviewSession> InterviewService::start(const json& body, SystemTime now) {
  JsonFields fields(body);
  static constexpr std::array<std::string_view, 2> keys{"studioId", "config"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  auto studio_id = fields.text("studioId", 200);
  if (!studio_id) return fail(studio_id.error());
  auto config_member = fields.object("config");
  if (!config_member) return fail(config_member.error());
  // A missing config is treated like an empty object, so the session starts with the default
  // settings.
  auto config = read_session_config(*config_member ? **config_member : json::object());
  if (!config) return fail(config.error());

  InterviewSession session;
  session.studio_id = trim(studio_id->value_or(""));
  if (session.studio_id.empty()) session.studio_id = job_target_studio;
  session.config = std::move(*config);
  const auto brief = session_brief(session.config);
  // A job-target session takes its studio name from the target job and needs no lookup. Any other
  // id must name a stored studio.
  if (session.studio_id == job_target_studio) {
    session.studio_name = brief.job_company;
  } else {
    auto name = database_.read(
        [&](Connection& connection) { return studio_name_of(connection, session.studio_id); });
    if (!name) return fail(name.error());
    if (!*name) return fail(Status::not_found("Studio not found"));
    session.studio_name = std::move(**name);
  }
  if (const auto* job = reply_fields::member(session.config, "targetJob")) {
    session.job_id = reply_fields::text_at(*job, "id");
  }
  session.role = brief.role;

  // The context copies the studio name and reads the configuration, so both must be settled before
  // this point.
  auto context = context_of(database_, session);
  if (!context) return fail(context.error());
  const auto seed = fresh_seed();
  // The persona must be set before the questions are written, because the model's own persona may
  // overwrite it. Both draw on the same seed.
  session.persona = default_persona(brief, session.studio_name, seed);
  write_questions(ai_, *context, seed, session);

  // Nothing has been stored up to here, so a failure in any earlier step leaves no half-made
  // session behind.
  session.id = "interview-" + random_token(12);
  session.status = "active";
  session.start_time = unix_millis(now);
  session.created_at = session.updated_at = iso8601(now);
  auto saved = database_.write([&](Connection& connection) { return save_session(connection, session); });
  if (!saved) return fail(saved.error());
  return session;
}

Result<std::vector<InterviewSession>> InterviewService::list() {
  return database_.read(list_sessions);
}

// Unlike open_session, this does not check the status, so finished sessions can still be read.
Result<InterviewSession> InterviewService::get(const std::string& id) {
  auto session = database_.read([&](Connection& connection) { return load_session(connection, id); });
  if (!session) return fail(session.error());
  if (!*session) return fail(Status::not_found("Interview session not found"));
  return std::move(**session);
}

Result<AnswerOutcome> InterviewService::answer(const std::string& id, const AnswerInput& input,
                                               SystemTime now) {
  // The trimmed text is the one that is measured, sent to the model, compared and stored.
  const auto transcript = trim(input.transcript);
  if (transcript.empty()) return fail(Status::invalid("response must not be empty"));
  // The limit counts characters, not bytes: 10000 Japanese characters take about 30000 bytes in
  // UTF-8 and are still accepted.
  if (utf8_length(transcript) > max_answer_chars) {
    return fail(Status::invalid("response must be at most " + std::to_string(max_answer_chars) +
                                " characters"));
  }
  auto session = database_.read([&](Connection& connection) { return open_session(connection, id); });
  if (!session) return fail(session.error());
  auto index = question_for(*session, input);
  if (!index) return fail(index.error());
  // A resend is answered from the record before the model is asked, which spares a slow second
  // call and a second score.
  if (repeats_last_answer(*session, *index, transcript)) return outcome_of(std::move(*session), *index);

  auto context = context_of(database_, *session);
  if (!context) return fail(context.error());
  const auto& question = session->questions[static_cast<std::size_t>(*index)];
  const auto next_at = static_cast<std::size_t>(*index) + 1;
  // The following question is offered for rewriting only in an unstructured interview, and only if
  // it exists and has no answer yet. Both `question` and `next` point into `session`, so its
  // question list must stay untouched while they are in use.
  const InterviewQuestion* next = nullptr;
  if (!context->brief.structured && next_at < session->questions.size() &&
      session->response_to(session->questions[next_at].id) == nullptr) {
    next = &session->questions[next_at];
  }
  // The model is asked outside any transaction: it may take minutes.
  auto reply = ai_.complete("interviewFeedback", feedback_prompt(*context, question, transcript, next));
  std::optional<WrittenFeedback> written;
  if (reply) written = parse_feedback(reply->text, transcript);
  AnswerAnalysis analysis;
  if (written) {
    analysis = std::move(written->analysis);
    analysis.provenance = {.source = "ai", .provider = reply->provider, .model = reply->model};
  } else {
    analysis = heuristic_analysis(transcript, question, terms_of(context->brief),
                                  reply ? std::string(no_usable_score) : reply.error().message());
  }

  const auto question_id = question.id;
  return database_.write([&](Connection& connection) -> Result<AnswerOutcome> {
    // Read again: the session may have changed while the model was thinking.
    auto current = open_session(connection, id);
    if (!current) return fail(current.error());
    // The question is looked up by the id found earlier, not by the caller's input, because
    // falling back to the current index could now name a different question.
    auto at = question_for(*current, {.question_id = question_id});
    if (!at) return fail(at.error());
    // Two sends of the same text can both pass the first check while the model is working. The one
    // that writes second finds the other's response here and records nothing.
    if (repeats_last_answer(*current, *at, transcript)) return outcome_of(std::move(*current), *at);
    current->responses.push_back({.question_id = question_id,
                                  .question_index = *at,
                                  .transcript = transcript,
                                  .duration = std::max(0.0, input.duration),
                                  .confidence = std::clamp(input.confidence, 0.0, 1.0),
                                  .timestamp = unix_millis(now),
                                  .analysis = std::move(analysis)});
    const int last = static_cast<int>(current->questions.size()) - 1;
    // The position only moves forward and stops at the last question. With 5 questions and the
    // position at 3, answering index 0 again gives max(3, 1) = 3, and answering index 4 gives
    // min(5, 4) = 4.
    current->current_question_index =
        std::max(current->current_question_index, std::min(*at + 1, last));
    if (written && !written->next_question.empty() && next != nullptr) {
      auto& upcoming = current->questions[static_cast<std::size_t>(*at) + 1];
      // Checked again on the fresh copy: if the next question was answered in the meantime, a new
      // wording would no longer match its answer. Only the text, source and follow-ups change, and
      // the follow-ups are cleared because they belonged to the old wording.
      if (current->response_to(upcoming.id) == nullptr) {
        upcoming.question = written->next_question;
        upcoming.source = "ai";
        upcoming.follow_ups.clear();
      }
    }
    current->updated_at = iso8601(now);
    if (auto saved = save_session(connection, *current); !saved) return fail(saved.error());
    return outcome_of(std::move(*current), *at);
  });
}

Result<InterviewSession> InterviewService::complete(const std::string& id, SystemTime now) {
  // Loading, analysis, saving and the activity record share one write. As open_session refuses a
  // finished session, a second call ends in a conflict before the action could be recorded twice.
  // Open questions do not prevent completion; they count as zero in the analysis.
  return database_.write([&](Connection& connection) -> Result<InterviewSession> {
    auto session = open_session(connection, id);
    if (!session) return fail(session.error());
    session->final_analysis = final_analysis(*session);
    session->status = "completed";
    session->end_time = unix_millis(now);
    session->updated_at = iso8601(now);
    if (auto saved = save_session(connection, *session); !saved) return fail(saved.error());
    auto recorded = record_action(connection,
                                  {.action = session_completed_action,
                                   .category = action_category::skill_building,
                                   .subject = session->id},
                                  now);
    if (!recorded) return fail(recorded.error());
    return session;
  });
}

Result<json> InterviewService::stats() { return database_.read(interview_stats); }

}  // namespace korvane::server
