#include "interview/heuristic_scorer.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "core/text.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 11> situation_markers{
    "when i was", "at my last", "at my previous", "in my last", "in my previous", "we had",
    "during",     "last year",  "the situation",  "on a project", "at the time"};
constexpr std::array<std::string_view, 10> task_markers{
    "my task",  "i was responsible", "i was asked", "my role was",       "my job was",
    "the goal", "we needed to",      "i needed to", "the challenge was", "i had to"};
constexpr std::array<std::string_view, 18> action_markers{
    "i built",      "i wrote", "i designed",    "i created",   "i implemented", "i led",
    "i decided",    "i proposed", "i set up",   "i organized", "i organised",   "i profiled",
    "i refactored", "i added", "i worked with", "i talked to", "i started",     "i fixed"};
constexpr std::array<std::string_view, 12> result_markers{
    "as a result", "result was", "resulted in", "which led to", "in the end", "we shipped",
    "we launched", "reduced",    "increased",   "improved",     "outcome",    "saved"};
constexpr std::array<std::string_view, 11> linking_words{
    "because", "so that", "therefore", "then", "after that", "as a result", "however", "first",
    "finally", "which meant", "so i"};
constexpr std::array<std::string_view, 10> filler_words{
    "um", "uh", "basically", "you know", "like,", "kind of", "sort of", "i guess", "actually",
    "literally"};
constexpr std::array<std::string_view, 6> ownership_words{"i", "i'm", "i've", "my", "me",
                                                          "myself"};

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '\''; }

// Words of the answer; a CJK character counts half a word, since those scripts put no spaces
// between words and ten characters say about five words' worth.
double word_count(std::string_view text) {
  double words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0xE3 && byte <= 0xE9) {  // kana and CJK ideographs: three-byte UTF-8
      words += 0.5;
      in_word = false;
      i += 3;
      continue;
    }
    const bool space = std::isspace(byte) != 0;
    if (!space && !in_word) words += 1;
    in_word = !space;
    i += byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
  }
  return words;
}

int sentence_count(std::string_view text) {
  int sentences = 0;
  bool content = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' || c == '!' || c == '?' || text.substr(i, 3) == "\u3002") {
      if (content) ++sentences;
      content = false;
    } else if (std::isspace(static_cast<unsigned char>(c)) == 0) {
      content = true;
    }
  }
  return sentences + (content ? 1 : 0);
}

// How often the phrases occur in the lower-cased text, each starting and ending on a word edge.
int occurrences(std::string_view lower, std::span<const std::string_view> phrases) {
  int count = 0;
  for (const auto phrase : phrases) {
    for (auto at = lower.find(phrase); at != std::string_view::npos;
         at = lower.find(phrase, at + 1)) {
      const auto end = at + phrase.size();
      const bool starts = at == 0 || !word_char(lower[at - 1]);
      const bool ends = end >= lower.size() || !word_char(lower[end]) || !word_char(phrase.back());
      if (starts && ends) ++count;
    }
  }
  return count;
}

bool names_any(std::string_view lower, std::span<const std::string_view> phrases) {
  return occurrences(lower, phrases) > 0;
}

int figure_count(std::string_view text) {
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i])) != 0 &&
        (i == 0 || std::isdigit(static_cast<unsigned char>(text[i - 1])) == 0)) {
      ++count;
    }
  }
  return count;
}

// Whether a sentence that reports a result also carries a figure ("cut load times by 40%").
bool result_has_figure(std::string_view lower) {
  std::size_t start = 0;
  while (start < lower.size()) {
    auto end = lower.find_first_of(".!?\n", start);
    if (end == std::string_view::npos) end = lower.size();
    const auto sentence = lower.substr(start, end - start);
    if (names_any(sentence, result_markers) && figure_count(sentence) > 0) return true;
    start = end + 1;
  }
  return false;
}

struct Criterion {
  std::string_view name;
  double points;
  double max;
  std::string detail;
  std::string_view strength;     // said when the criterion is at 80% or more
  std::string_view improvement;  // said when it is below half
};

std::string number_text(double value) {
  return std::to_string(static_cast<long long>(std::lround(value)));
}

Criterion length_criterion(double words) {
  double points = 25;
  if (words < 80) points = 25 * words / 80;
  if (words > 250) points = std::max(10.0, 25 - (words - 250) / 20);
  return {"length", points, 25, number_text(words) + " words (80-250 is the full mark)",
          "The answer has a good length: enough detail without rambling.",
          words > 250 ? "Tighten the answer: keep it under about 250 words."
                      : "Develop the answer: aim for at least 80 words with concrete detail."};
}

Criterion structure_criterion(std::string_view lower, double words) {
  const int sentences = sentence_count(lower);
  const int links = occurrences(lower, linking_words);
  const double per_sentence = sentences > 0 ? words / sentences : words;
  double points = sentences >= 3 ? 8 : sentences == 2 ? 5 : sentences == 1 ? 2 : 0;
  points += std::min(links, 3) * 3;
  if (sentences > 0 && per_sentence >= 6 && per_sentence <= 30) points += 3;
  return {"structure", points, 20,
          std::to_string(sentences) + " sentences, " + std::to_string(links) + " linking words",
          "The answer is well structured and easy to follow.",
          "Give the answer a clear order: several sentences joined by words such as "
          "\"because\", \"then\" and \"as a result\"."};
}

Criterion specificity_criterion(std::string_view lower, const std::vector<std::string>& terms) {
  const int figures = figure_count(lower);
  int matched = 0;
  for (const auto& term : terms) {
    const auto needle = to_lower(trim(term));
    if (!needle.empty() && contains_term(lower, needle)) ++matched;
  }
  const bool owned = names_any(lower, ownership_words);
  const double points = std::min(figures, 2) * 4 + std::min(matched, 3) * 2 + (owned ? 6 : 0);
  return {"specificity", points, 20,
          std::to_string(figures) + " figures, " + std::to_string(matched) +
              " of the question's terms, " + (owned ? "first person" : "no first person"),
          "Specific and personal: figures, the question's own terms and your part in it.",
          "Be specific: name numbers, tools and what you yourself did."};
}

Criterion star_criterion(const StarCheck& star) {
  const int named = star.situation + star.task + star.action + star.result + star.result_quantified;
  std::string detail;
  for (const auto& [present, name] :
       {std::pair{star.situation, "situation"}, std::pair{star.task, "task"},
        std::pair{star.action, "action"}, std::pair{star.result, "result"},
        std::pair{star.result_quantified, "quantified result"}}) {
    if (present) detail += (detail.empty() ? "" : ", ") + std::string(name);
  }
  return {"star", named * 5.0, 25, detail.empty() ? "no STAR elements" : detail,
          "The story follows STAR: situation, task, action and a measured result.",
          "Tell it as a STAR story: the situation, your task, the actions you took and the "
          "result, with a number."};
}

Criterion filler_criterion(std::string_view lower, double words) {
  const int fillers = occurrences(lower, filler_words);
  const double rate = words > 0 ? fillers * 100.0 / words : 0;
  // An answer of a few words earns little here: having no filler says nothing yet.
  const double points = std::max(0.0, 10 - 2.5 * rate) * std::min(1.0, words / 40);
  return {"fillerWords", points, 10,
          std::to_string(fillers) + " filler words (" + number_text(rate) + " per hundred words)",
          "Clear wording with few filler words.",
          "Cut filler words such as \"basically\", \"um\" and \"you know\"."};
}

}  // namespace

StarCheck star_markers(std::string_view answer) {
  const auto lower = to_lower(answer);
  StarCheck star;
  star.situation = names_any(lower, situation_markers);
  star.task = names_any(lower, task_markers);
  star.action = names_any(lower, action_markers);
  star.result = names_any(lower, result_markers);
  star.result_quantified = star.result && result_has_figure(lower);
  return star;
}

AnswerAnalysis heuristic_analysis(std::string_view answer, const InterviewQuestion& question,
                                  const std::vector<std::string>& terms, std::string reason) {
  const auto lower = to_lower(answer);
  const double words = word_count(answer);
  AnswerAnalysis analysis;
  analysis.star = star_markers(answer);
  const bool story = question.type != "intro" && question.type != "closing";

  std::vector<std::string> all_terms = terms;
  all_terms.insert(all_terms.end(), question.tags.begin(), question.tags.end());
  std::vector<Criterion> criteria{length_criterion(words), structure_criterion(lower, words),
                                  specificity_criterion(lower, all_terms)};
  if (story) criteria.push_back(star_criterion(analysis.star));
  criteria.push_back(filler_criterion(lower, words));

  double total = 0;
  double max = 0;
  json listed = json::array();
  for (const auto& criterion : criteria) {
    const double points = std::clamp(criterion.points, 0.0, criterion.max);
    total += points;
    max += criterion.max;
    listed.push_back({{"name", criterion.name},
                      {"points", std::round(points * 10) / 10},
                      {"max", criterion.max},
                      {"detail", criterion.detail}});
    if (points >= criterion.max * 0.8) analysis.strengths.emplace_back(criterion.strength);
    if (points < criterion.max * 0.5) analysis.improvements.emplace_back(criterion.improvement);
  }
  analysis.score = static_cast<int>(std::clamp(std::lround(total * 100 / max), 0L, 100L));
  analysis.breakdown = {{"criteria", std::move(listed)},
                        {"scaledTo", 100},
                        {"starChecked", story},
                        {"words", std::lround(words)}};
  analysis.feedback = "Scored " + std::to_string(analysis.score) +
                      "/100 by the built-in heuristic from the answer's length, structure, "
                      "specificity, " +
                      (story ? "STAR elements " : "") + "and filler words.";
  if (!analysis.improvements.empty()) analysis.feedback += " " + analysis.improvements.front();
  analysis.provenance = {.source = "heuristic", .reason = std::move(reason)};
  return analysis;
}

}  // namespace korvane::server
