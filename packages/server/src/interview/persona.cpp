/*
 * Builds the interviewer for a session without asking a model, from the role, the studio, the
 * interview mode and a seed that picks the name. The same inputs give the same persona.
 */
#include "interview/persona.hpp"

#include <array>
#include <string>

#include "interview/question_bank.hpp"

namespace korvane::server {
namespace {

constexpr std::array<std::string_view, 8> names{"Alex Moreau", "Sam Okafor",  "Jordan Lee",
                                                "Riley Chen",  "Maya Santos", "Noah Fischer",
                                                "Yuki Tanaka", "Inés Romero"};

// Matches the family names exactly; any other value, an empty one included, gets the neutral title
// at the end.
std::string_view lead_of(std::string_view family) {
  if (family == "programming") return "Engineering Lead";
  if (family == "design") return "Design Director";
  if (family == "art") return "Art Director";
  if (family == "audio") return "Audio Director";
  if (family == "production") return "Executive Producer";
  if (family == "qa") return "QA Lead";
  if (family == "community") return "Head of Community";
  return "Hiring Manager";
}

}  // namespace

InterviewerPersona default_persona(const SessionBrief& brief, std::string_view studio,
                                   std::size_t seed) {
  const auto family = role_family(brief.role + " " + brief.job_title);
  const std::string place = studio.empty() ? "the studio" : std::string(studio);
  InterviewerPersona persona;
  // The remainder keeps any seed within the list: seed 10 with 8 names picks index 2.
  persona.name = std::string(names[seed % names.size()]);
  persona.role = std::string(lead_of(family));
  persona.studio_name = std::string(studio);
  persona.background = "Hires " + brief.role + " candidates for " + place +
                       " and has shipped several titles in that craft.";
  // The text matches how answers are handled: only an unstructured interview lets the model reword
  // the next question.
  persona.style = brief.structured
                      ? "Structured: one topic per round, the same questions for every candidate."
                      : "Conversational: listens closely and builds the next question on your "
                        "answer.";
  persona.experience = "Interviewing for a " + brief.level + "-level position.";
  return persona;
}

}  // namespace korvane::server
