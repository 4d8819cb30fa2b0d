#include "interview/session_record.hpp"

#include <algorithm>
#include <cmath>

#include "ai/reply_fields.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
using reply_fields::member;
using reply_fields::text_at;

double number_at(const json& object, std::string_view key, double fallback) {
  const auto* value = member(object, key);
  if (value == nullptr || !value->is_number()) return fallback;
  const double number = value->get<double>();
  return std::isfinite(number) ? number : fallback;
}

std::int64_t integer_at(const json& object, std::string_view key, std::int64_t fallback) {
  return static_cast<std::int64_t>(
      std::llround(number_at(object, key, static_cast<double>(fallback))));
}

bool flag_at(const json& object, std::string_view key) {
  const auto* value = member(object, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

std::vector<std::string> texts_at(const json& object, std::string_view key) {
  std::vector<std::string> out;
  const auto* list = member(object, key);
  if (list == nullptr || !list->is_array()) return out;
  for (const auto& item : *list) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

const json& object_at(const json& object, std::string_view key) {
  static const json empty = json::object();
  const auto* value = member(object, key);
  return value != nullptr && value->is_object() ? *value : empty;
}

std::string member_of(const json& object, std::string_view key, std::span<const std::string_view> allowed,
                      std::string_view fallback) {
  const auto text = text_at(object, key);
  return std::ranges::find(allowed, text) != allowed.end() ? text : std::string(fallback);
}

json provenance_json(const Provenance& provenance) {
  json out{{"source", provenance.source}};
  if (!provenance.provider.empty()) out["provider"] = provenance.provider;
  if (!provenance.model.empty()) out["model"] = provenance.model;
  if (!provenance.reason.empty()) out["reason"] = provenance.reason;
  return out;
}

Provenance read_provenance(const json& object) {
  return {text_at(object, "source"), text_at(object, "provider"), text_at(object, "model"),
          text_at(object, "reason")};
}

json star_json(const StarCheck& star) {
  return {{"situation", star.situation},
          {"task", star.task},
          {"action", star.action},
          {"result", star.result},
          {"resultQuantified", star.result_quantified}};
}

StarCheck read_star(const json& object) {
  return {flag_at(object, "situation"), flag_at(object, "task"), flag_at(object, "action"),
          flag_at(object, "result"), flag_at(object, "resultQuantified")};
}

AnswerAnalysis read_analysis(const json& object) {
  AnswerAnalysis analysis;
  analysis.score = static_cast<int>(std::clamp<std::int64_t>(integer_at(object, "score", 0), 0, 100));
  analysis.feedback = text_at(object, "feedback");
  analysis.strengths = texts_at(object, "strengths");
  analysis.improvements = texts_at(object, "improvements");
  analysis.star = read_star(object_at(object, "star"));
  analysis.provenance = {text_at(object, "source"), text_at(object, "provider"),
                         text_at(object, "model"), text_at(object, "fallbackReason")};
  if (const auto* breakdown = member(object, "breakdown"); breakdown && breakdown->is_object()) {
    analysis.breakdown = *breakdown;
  }
  return analysis;
}

json question_json(const InterviewQuestion& question, const InterviewResponse* answer) {
  json out{{"id", question.id},
           {"question", question.question},
           {"type", question.type},
           {"difficulty", question.difficulty},
           {"expectedDuration", question.expected_duration},
           {"tags", question.tags},
           {"followUps", question.follow_ups},
           {"source", question.source}};
  if (answer != nullptr) {
    out["response"] = answer->transcript;
    out["score"] = answer->analysis.score;
    out["feedback"] = answer->analysis.feedback;
  }
  return out;
}

InterviewQuestion read_question(const json& object) {
  InterviewQuestion question;
  question.id = text_at(object, "id");
  question.question = text_at(object, "question");
  question.type = member_of(object, "type", question_types, "behavioral");
  question.difficulty = member_of(object, "difficulty", question_difficulties, "medium");
  question.expected_duration = static_cast<int>(integer_at(object, "expectedDuration", 120));
  question.tags = texts_at(object, "tags");
  question.follow_ups = texts_at(object, "followUps");
  question.source = text_at(object, "source");
  return question;
}

json response_json(const InterviewResponse& response) {
  return {{"questionId", response.question_id},
          {"questionIndex", response.question_index},
          {"transcript", response.transcript},
          {"duration", response.duration},
          {"confidence", response.confidence},
          {"timestamp", response.timestamp},
          {"aiAnalysis", analysis_json(response.analysis)}};
}

InterviewResponse read_response(const json& object) {
  InterviewResponse response;
  response.question_id = text_at(object, "questionId");
  response.question_index = static_cast<int>(integer_at(object, "questionIndex", 0));
  response.transcript = text_at(object, "transcript");
  response.duration = number_at(object, "duration", 0);
  response.confidence = number_at(object, "confidence", 0);
  response.timestamp = integer_at(object, "timestamp", 0);
  response.analysis = read_analysis(object_at(object, "aiAnalysis"));
  return response;
}

json persona_json(const InterviewerPersona& persona) {
  return {{"name", persona.name},
          {"role", persona.role},
          {"studioName", persona.studio_name},
          {"background", persona.background},
          {"style", persona.style},
          {"experience", persona.experience}};
}

InterviewerPersona read_persona(const json& object) {
  return {text_at(object, "name"),       text_at(object, "role"),
          text_at(object, "studioName"), text_at(object, "background"),
          text_at(object, "style"),      text_at(object, "experience")};
}

json final_json(const FinalAnalysis& analysis) {
  return {{"overallScore", analysis.overall_score},
          {"strengths", analysis.strengths},
          {"improvements", analysis.improvements},
          {"recommendations", analysis.recommendations},
          {"analysisSource", analysis.analysis_source},
          {"feedback", analysis.feedback},
          {"aiAverageScore",
           analysis.ai_average_score ? json(*analysis.ai_average_score) : json(nullptr)},
          {"provenanceCounts",
           {{"ai", analysis.provenance_counts.ai},
            {"heuristic", analysis.provenance_counts.heuristic},
            {"unknown", analysis.provenance_counts.unknown}}},
          {"answered", analysis.answered},
          {"unanswered", analysis.unanswered},
          {"summary", provenance_json(analysis.summary)}};
}

FinalAnalysis read_final(const json& object) {
  FinalAnalysis analysis;
  analysis.overall_score = static_cast<int>(integer_at(object, "overallScore", 0));
  analysis.strengths = texts_at(object, "strengths");
  analysis.improvements = texts_at(object, "improvements");
  analysis.recommendations = texts_at(object, "recommendations");
  analysis.analysis_source = text_at(object, "analysisSource");
  analysis.feedback = text_at(object, "feedback");
  if (const auto* average = member(object, "aiAverageScore"); average && average->is_number()) {
    analysis.ai_average_score = average->get<double>();
  }
  const auto& counts = object_at(object, "provenanceCounts");
  analysis.provenance_counts = {static_cast<int>(integer_at(counts, "ai", 0)),
                                static_cast<int>(integer_at(counts, "heuristic", 0)),
                                static_cast<int>(integer_at(counts, "unknown", 0))};
  analysis.answered = static_cast<int>(integer_at(object, "answered", 0));
  analysis.unanswered = static_cast<int>(integer_at(object, "unanswered", 0));
  analysis.summary = read_provenance(object_at(object, "summary"));
  return analysis;
}

}  // namespace

const InterviewResponse* InterviewSession::response_to(std::string_view question_id) const {
  const auto found = std::ranges::find_if(responses.rbegin(), responses.rend(), [&](const auto& r) {
    return r.question_id == question_id;
  });
  return found == responses.rend() ? nullptr : &*found;
}

bool InterviewSession::all_answered() const {
  return !questions.empty() && std::ranges::all_of(questions, [&](const auto& question) {
    return response_to(question.id) != nullptr;
  });
}

json analysis_json(const AnswerAnalysis& analysis) {
  json out{{"score", analysis.score},
           {"feedback", analysis.feedback},
           {"strengths", analysis.strengths},
           {"improvements", analysis.improvements},
           {"star", star_json(analysis.star)},
           {"source", analysis.provenance.source}};
  if (!analysis.provenance.provider.empty()) out["provider"] = analysis.provenance.provider;
  if (!analysis.provenance.model.empty()) out["model"] = analysis.provenance.model;
  if (!analysis.provenance.reason.empty()) out["fallbackReason"] = analysis.provenance.reason;
  if (analysis.breakdown.is_object()) out["breakdown"] = analysis.breakdown;
  return out;
}

std::string duration_text(std::int64_t start_ms, std::int64_t end_ms) {
  const auto seconds = std::max<std::int64_t>(0, (end_ms - start_ms) / 1000);
  const auto minutes = seconds / 60;
  const auto rest = seconds % 60;
  return std::to_string(minutes) + "m " + (rest < 10 ? "0" : "") + std::to_string(rest) + "s";
}

json session_json(const InterviewSession& session) {
  json questions = json::array();
  for (const auto& question : session.questions) {
    questions.push_back(question_json(question, session.response_to(question.id)));
  }
  json responses = json::array();
  for (const auto& response : session.responses) responses.push_back(response_json(response));
  json out{{"id", session.id},
           {"studioId", session.studio_id},
           {"studioName", session.studio_name},
           {"role", session.role},
           {"status", session.status},
           {"config", session.config},
           {"questions", std::move(questions)},
           {"questionSource", provenance_json(session.question_origin)},
           {"currentQuestionIndex", session.current_question_index},
           {"totalQuestions", session.questions.size()},
           {"responses", std::move(responses)},
           {"totalResponses", session.responses.size()},
           {"interviewerPersona", persona_json(session.persona)},
           {"startTime", session.start_time},
           {"createdAt", session.created_at},
           {"updatedAt", session.updated_at}};
  if (session.job_id) out["jobId"] = *session.job_id;
  if (session.end_time) {
    out["endTime"] = *session.end_time;
    out["duration"] = duration_text(session.start_time, *session.end_time);
  }
  if (session.final_analysis) {
    out["finalAnalysis"] = final_json(*session.final_analysis);
    out["score"] = session.final_analysis->overall_score;
    out["overallFeedback"] = session.final_analysis->feedback;
  }
  return out;
}

std::optional<InterviewSession> session_from_json(const json& record) {
  InterviewSession session;
  session.id = text_at(record, "id");
  session.studio_id = text_at(record, "studioId");
  if (session.id.empty() || session.studio_id.empty()) return std::nullopt;
  session.studio_name = text_at(record, "studioName");
  session.role = text_at(record, "role");
  if (auto job = text_at(record, "jobId"); !job.empty()) session.job_id = job;
  static constexpr std::array<std::string_view, 5> statuses{"preparing", "active", "paused",
                                                            "completed", "cancelled"};
  session.status = member_of(record, "status", statuses, "active");
  session.config = object_at(record, "config");
  if (const auto* list = member(record, "questions"); list && list->is_array()) {
    for (const auto& item : *list) {
      auto question = read_question(item);
      if (!question.id.empty() && !question.question.empty()) session.questions.push_back(question);
    }
  }
  if (const auto* list = member(record, "responses"); list && list->is_array()) {
    for (const auto& item : *list) {
      auto response = read_response(item);
      if (!response.question_id.empty()) session.responses.push_back(response);
    }
  }
  const auto last = static_cast<std::int64_t>(session.questions.size()) - 1;
  session.current_question_index =
      static_cast<int>(std::clamp<std::int64_t>(integer_at(record, "currentQuestionIndex", 0), 0,
                                                std::max<std::int64_t>(last, 0)));
  session.question_origin = read_provenance(object_at(record, "questionSource"));
  session.persona = read_persona(object_at(record, "interviewerPersona"));
  session.start_time = integer_at(record, "startTime", 0);
  if (const auto* end = member(record, "endTime"); end && end->is_number()) {
    session.end_time = integer_at(record, "endTime", 0);
  }
  if (const auto* analysis = member(record, "finalAnalysis"); analysis && analysis->is_object()) {
    session.final_analysis = read_final(*analysis);
  }
  session.created_at = text_at(record, "createdAt");
  session.updated_at = text_at(record, "updatedAt");
  return session;
}

}  // namespace korvane::server
