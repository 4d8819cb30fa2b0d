#include "interview/ai_interviewer.hpp"

#include <algorithm>
#include <cmath>

#include "ai/json_reply.hpp"
#include "ai/reply_fields.hpp"
#include "core/text.hpp"
#include "interview/heuristic_scorer.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
using reply_fields::member;

constexpr std::size_t description_chars = 1500;
constexpr std::size_t question_chars = 1000;
constexpr std::size_t feedback_chars = 4000;

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

std::string clean_text(const json* value, std::size_t limit) {
  if (value == nullptr || !value->is_string()) return {};
  return truncate_utf8(collapse_spaces(value->get<std::string>()), limit);
}

std::vector<std::string> clean_texts(const json* value, std::size_t items, std::size_t limit) {
  std::vector<std::string> out;
  if (value == nullptr || !value->is_array()) return out;
  for (const auto& item : *value) {
    auto text = clean_text(&item, limit);
    if (!text.empty() && out.size() < items) out.push_back(std::move(text));
  }
  return out;
}

std::string context_lines(const InterviewContext& context) {
  const auto& brief = context.brief;
  std::string text = "Role: " + brief.role + "\nExperience level: " + brief.level + "\n";
  if (!context.studio_name.empty()) text += "Studio: " + context.studio_name + "\n";
  if (!brief.job_title.empty()) {
    text += "Target job: " + brief.job_title + " at " + brief.job_company + "\n";
    if (!brief.job_description.empty()) {
      text += "Job description: " + truncate_utf8(brief.job_description, description_chars) + "\n";
    }
    if (!brief.job_requirements.empty()) {
      text += "Requirements: " + joined(brief.job_requirements) + "\n";
    }
  }
  if (!brief.focus_areas.empty()) text += "Focus areas: " + joined(brief.focus_areas) + "\n";
  if (!brief.technologies.empty()) text += "Technologies: " + joined(brief.technologies) + "\n";
  if (!context.resume_text.empty()) text += "Candidate's resume:\n" + context.resume_text + "\n";
  return text;
}

std::string member_or(const json& object, std::string_view key,
                      std::span<const std::string_view> allowed, std::string_view fallback) {
  const auto text = to_lower(reply_fields::text_at(object, key));
  return std::ranges::find(allowed, text) != allowed.end() ? text : std::string(fallback);
}

}  // namespace

ChatRequest question_prompt(const InterviewContext& context, int count) {
  const auto& brief = context.brief;
  std::vector<std::string> kinds;
  if (brief.behavioral) kinds.emplace_back("behavioral");
  if (brief.technical) kinds.emplace_back("technical");
  if (brief.studio_specific) kinds.emplace_back("studio-specific");
  ChatRequest request;
  request.temperature = 0.7;
  request.max_tokens = 2048;
  request.messages.push_back(
      {"system",
       "You are an experienced interviewer at a game studio preparing a practice interview. "
       "Answer with one JSON object and nothing else."});
  request.messages.push_back(
      {"user",
       context_lines(context) + "\nWrite exactly " + std::to_string(count) +
           " interview questions for this candidate, in " +
           std::string(language_name(brief.language)) +
           ". Start with an introduction question (type intro)" +
           (count >= 5 ? " and end with a closing question (type closing)" : "") +
           "; in between use these types: " + joined(kinds) +
           ". Fit the level, the focus areas and the target job, and refer to the resume where "
           "it helps. Also describe the interviewer who asks them. Answer exactly as "
           "{\"questions\":[{\"question\":\"…\",\"type\":\"intro|behavioral|technical|"
           "studio-specific|closing\",\"difficulty\":\"easy|medium|hard\",\"expectedDuration\":"
           "120,\"tags\":[\"…\"],\"followUps\":[\"…\"]}],\"interviewer\":{\"name\":\"…\","
           "\"role\":\"…\",\"background\":\"…\",\"style\":\"…\"}}"});
  return request;
}

std::optional<WrittenQuestions> parse_questions(std::string_view reply, int count) {
  const auto object = json_object_in_reply(reply);
  if (!object) return std::nullopt;
  const auto* list = member(*object, "questions");
  if (list == nullptr || !list->is_array()) return std::nullopt;
  WrittenQuestions written;
  for (const auto& item : *list) {
    if (static_cast<int>(written.questions.size()) >= count) break;
    InterviewQuestion question;
    question.question = clean_text(member(item, "question"), question_chars);
    if (question.question.empty() ||
        std::ranges::any_of(written.questions,
                            [&](const auto& other) { return other.question == question.question; })) {
      continue;
    }
    question.id = "q" + std::to_string(written.questions.size() + 1);
    question.type = member_or(item, "type", question_types, "behavioral");
    question.difficulty = member_or(item, "difficulty", question_difficulties, "medium");
    if (const auto* seconds = member(item, "expectedDuration"); seconds && seconds->is_number()) {
      const double value = seconds->get<double>();
      if (std::isfinite(value)) {
        question.expected_duration = static_cast<int>(std::lround(std::clamp(value, 30.0, 600.0)));
      }
    }
    question.tags = clean_texts(member(item, "tags"), 6, 60);
    question.follow_ups = clean_texts(member(item, "followUps"), 3, question_chars);
    question.source = "ai";
    written.questions.push_back(std::move(question));
  }
  if (written.questions.empty()) return std::nullopt;
  if (const auto* who = member(*object, "interviewer"); who && who->is_object()) {
    InterviewerPersona persona{.name = clean_text(member(*who, "name"), 100),
                               .role = clean_text(member(*who, "role"), 200),
                               .background = clean_text(member(*who, "background"), 1000),
                               .style = clean_text(member(*who, "style"), 500)};
    if (!persona.name.empty()) written.persona = std::move(persona);
  }
  return written;
}

ChatRequest feedback_prompt(const InterviewContext& context, const InterviewQuestion& question,
                            std::string_view answer, const InterviewQuestion* next) {
  ChatRequest request;
  request.temperature = 0.2;
  request.max_tokens = 1536;
  request.messages.push_back(
      {"system",
       "You are an interviewer at a game studio scoring a candidate's answer in a practice "
       "interview. Be fair, specific and encouraging. Answer with one JSON object and nothing "
       "else."});
  std::string ask =
      context_lines(context) + "\nQuestion (" + question.type + "): " + question.question +
      "\nCandidate's answer:\n" + std::string(answer) +
      "\n\nScore the answer from 0 to 100. Give feedback in two or three sentences, up to three "
      "strengths and up to three improvements, in " +
      std::string(language_name(context.brief.language)) +
      ". Check STAR: whether the answer names the situation, the task, the action taken and "
      "the result, and whether the result is quantified.";
  if (next != nullptr) {
    ask += " Then write the next interview question, of type " + next->type +
           ", following naturally from this answer, as nextQuestion.";
  }
  ask +=
      " Answer exactly as {\"score\":0,\"feedback\":\"…\",\"strengths\":[\"…\"],"
      "\"improvements\":[\"…\"],\"star\":{\"situation\":false,\"task\":false,\"action\":false,"
      "\"result\":false,\"resultQuantified\":false}" +
      std::string(next != nullptr ? ",\"nextQuestion\":\"…\"" : "") + "}";
  request.messages.push_back({"user", std::move(ask)});
  return request;
}

std::optional<WrittenFeedback> parse_feedback(std::string_view reply, std::string_view answer) {
  const auto object = json_object_in_reply(reply);
  if (!object) return std::nullopt;
  const auto* score = member(*object, "score");
  if (score == nullptr || !score->is_number() || !std::isfinite(score->get<double>())) {
    return std::nullopt;
  }
  WrittenFeedback written;
  auto& analysis = written.analysis;
  analysis.feedback = clean_text(member(*object, "feedback"), feedback_chars);
  if (analysis.feedback.empty()) return std::nullopt;
  analysis.score = static_cast<int>(std::lround(std::clamp(score->get<double>(), 0.0, 100.0)));
  analysis.strengths = clean_texts(member(*object, "strengths"), 5, 500);
  analysis.improvements = clean_texts(member(*object, "improvements"), 5, 500);
  const auto* star = member(*object, "star");
  if (star != nullptr && star->is_object()) {
    auto flag = [&](std::string_view key) {
      const auto* value = member(*star, key);
      return value != nullptr && value->is_boolean() && value->get<bool>();
    };
    analysis.star = {flag("situation"), flag("task"), flag("action"), flag("result"),
                     flag("resultQuantified")};
  } else {
    analysis.star = star_markers(answer);
  }
  written.next_question = clean_text(member(*object, "nextQuestion"), question_chars);
  return written;
}

}  // namespace korvane::server
