#include "interview/final_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace korvane::server {
namespace {

constexpr std::size_t listed = 5;

// The texts named most often across answers, ties in first-seen order.
std::vector<std::string> most_named(const std::vector<const InterviewResponse*>& answers,
                                    std::vector<std::string> AnswerAnalysis::*field) {
  std::vector<std::pair<std::string, int>> counts;
  for (const auto* answer : answers) {
    for (const auto& text : answer->analysis.*field) {
      auto found = std::ranges::find(counts, text, &std::pair<std::string, int>::first);
      if (found == counts.end()) {
        counts.emplace_back(text, 1);
      } else {
        ++found->second;
      }
    }
  }
  std::ranges::stable_sort(counts, std::ranges::greater{}, &std::pair<std::string, int>::second);
  std::vector<std::string> out;
  for (auto& [text, count] : counts) {
    if (out.size() == listed) break;
    out.push_back(std::move(text));
  }
  return out;
}

std::vector<std::string> recommendations(const InterviewSession& session,
                                         const std::vector<const InterviewResponse*>& answers,
                                         int unanswered) {
  std::vector<std::string> out;
  if (unanswered > 0) {
    out.push_back("Answer every question: " + std::to_string(unanswered) +
                  (unanswered == 1 ? " question was" : " questions were") +
                  " left unanswered and counted as 0.");
  }
  std::vector<const InterviewResponse*> stories;
  for (const auto* answer : answers) {
    const auto question =
        std::ranges::find(session.questions, answer->question_id, &InterviewQuestion::id);
    if (question != session.questions.end() && question->type != "intro" &&
        question->type != "closing") {
      stories.push_back(answer);
    }
  }
  auto missing_in_most = [&](bool StarCheck::*element) {
    const auto missing = std::ranges::count_if(
        stories, [&](const auto* answer) { return !(answer->analysis.star.*element); });
    return !stories.empty() && missing * 2 > static_cast<long>(stories.size());
  };
  if (missing_in_most(&StarCheck::situation) || missing_in_most(&StarCheck::task)) {
    out.emplace_back("Open each story with the situation and your task, so the listener knows "
                     "what was at stake.");
  }
  if (missing_in_most(&StarCheck::action)) {
    out.emplace_back("Spell out the actions you took yourself: say \"I\" and name what you did.");
  }
  if (missing_in_most(&StarCheck::result_quantified)) {
    out.emplace_back("Close each story with a measured result: a time saved, a figure improved, "
                     "a date met.");
  }
  std::map<std::string, std::pair<int, int>> by_type;  // total score, answers
  for (const auto* answer : answers) {
    for (const auto& question : session.questions) {
      if (question.id == answer->question_id) {
        by_type[question.type].first += answer->analysis.score;
        ++by_type[question.type].second;
      }
    }
  }
  const auto weakest = std::ranges::min_element(by_type, {}, [](const auto& entry) {
    return static_cast<double>(entry.second.first) / entry.second.second;
  });
  if (weakest != by_type.end() && weakest->second.first / weakest->second.second < 70) {
    out.push_back("Practise more " + weakest->first + " questions: they scored lowest (" +
                  std::to_string(weakest->second.first / weakest->second.second) + "/100).");
  }
  if (out.empty()) {
    out.emplace_back("Keep the same preparation and try a harder level or a new studio next.");
  }
  return out;
}

}  // namespace

FinalAnalysis final_analysis(const InterviewSession& session) {
  FinalAnalysis analysis;
  std::vector<const InterviewResponse*> answers;
  for (const auto& question : session.questions) {
    if (const auto* answer = session.response_to(question.id)) answers.push_back(answer);
  }
  const int total = static_cast<int>(session.questions.size());
  analysis.answered = static_cast<int>(answers.size());
  analysis.unanswered = total - analysis.answered;

  int sum = 0;
  int ai_sum = 0;
  for (const auto* answer : answers) {
    sum += answer->analysis.score;
    const auto& source = answer->analysis.provenance.source;
    if (source == "ai") {
      ++analysis.provenance_counts.ai;
      ai_sum += answer->analysis.score;
    } else if (source == "heuristic") {
      ++analysis.provenance_counts.heuristic;
    } else {
      ++analysis.provenance_counts.unknown;
    }
  }
  analysis.overall_score = total > 0 ? static_cast<int>(std::lround(double(sum) / total)) : 0;
  if (analysis.provenance_counts.ai > 0) {
    analysis.ai_average_score =
        std::round(10.0 * ai_sum / analysis.provenance_counts.ai) / 10.0;
  }
  const auto& counts = analysis.provenance_counts;
  if (answers.empty()) {
    analysis.analysis_source = "unknown";
  } else if (counts.ai == analysis.answered) {
    analysis.analysis_source = "ai";
  } else if (counts.heuristic == analysis.answered) {
    analysis.analysis_source = "heuristic";
  } else {
    analysis.analysis_source = "mixed";
  }
  analysis.strengths = most_named(answers, &AnswerAnalysis::strengths);
  analysis.improvements = most_named(answers, &AnswerAnalysis::improvements);
  analysis.recommendations = recommendations(session, answers, analysis.unanswered);
  analysis.feedback = "You answered " + std::to_string(analysis.answered) + " of " +
                      std::to_string(total) + " questions; overall score " +
                      std::to_string(analysis.overall_score) + "/100.";
  if (!answers.empty()) {
    const auto best = std::ranges::max_element(answers, {}, [](const auto* answer) {
      return answer->analysis.score;
    });
    analysis.feedback += " Your strongest answer scored " +
                         std::to_string((*best)->analysis.score) + "/100.";
  }
  analysis.summary = {.source = "heuristic",
                      .reason = "summed up from the scores of the answers"};
  return analysis;
}

}  // namespace korvane::server
