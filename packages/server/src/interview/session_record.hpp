#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::server {

inline constexpr std::array<std::string_view, 5> question_types{
    "behavioral", "technical", "studio-specific", "intro", "closing"};
inline constexpr std::array<std::string_view, 3> question_difficulties{"easy", "medium", "hard"};

// Where something the user reads came from: "ai" (a model, named by provider and model) or,
// when no model answered, the built-in "bank" (questions) or "heuristic" (scores), with the
// reason the model was not used.
struct Provenance {
  std::string source;
  std::string provider;
  std::string model;
  std::string reason;
};

struct InterviewQuestion {
  std::string id;  // q1, q2… within the session
  std::string question;
  std::string type = "behavioral";
  std::string difficulty = "medium";
  int expected_duration = 120;  // seconds
  std::vector<std::string> tags;
  std::vector<std::string> follow_ups;
  std::string source;  // ai or bank
};

// Situation, task, action and result named in the answer, and the result backed by a number.
struct StarCheck {
  bool situation = false;
  bool task = false;
  bool action = false;
  bool result = false;
  bool result_quantified = false;
};

struct AnswerAnalysis {
  int score = 0;  // 0-100
  std::string feedback;
  std::vector<std::string> strengths;
  std::vector<std::string> improvements;
  StarCheck star;
  Provenance provenance;  // source ai or heuristic
  // The heuristic's own arithmetic (criteria with points and reasons); null for AI scores.
  nlohmann::json breakdown;
};

struct InterviewResponse {
  std::string question_id;
  int question_index = 0;
  std::string transcript;
  double duration = 0;    // seconds the answer took, as the client measured it
  double confidence = 0;  // speech recognition confidence; 0 for typed answers
  std::int64_t timestamp = 0;  // milliseconds since the epoch
  AnswerAnalysis analysis;
};

struct InterviewerPersona {
  std::string name;
  std::string role;
  std::string studio_name;
  std::string background;
  std::string style;
  std::string experience;
};

struct ProvenanceCounts {
  int ai = 0;
  int heuristic = 0;
  int unknown = 0;
};

struct FinalAnalysis {
  int overall_score = 0;
  std::vector<std::string> strengths;
  std::vector<std::string> improvements;
  std::vector<std::string> recommendations;
  std::string analysis_source;  // ai, heuristic, mixed or unknown (nothing answered)
  std::string feedback;
  std::optional<double> ai_average_score;
  ProvenanceCounts provenance_counts;
  int answered = 0;
  int unanswered = 0;
  Provenance summary;  // who wrote the feedback and recommendations: ai or heuristic
};

struct InterviewSession {
  std::string id;
  std::string studio_id;  // a studio's id, or "job-target" for a job without one
  std::string studio_name;
  std::string role;
  std::optional<std::string> job_id;  // the target job when it is in the catalogue
  std::string status = "active";
  nlohmann::json config = nlohmann::json::object();  // as checked by read_session_config
  std::vector<InterviewQuestion> questions;
  std::vector<InterviewResponse> responses;
  int current_question_index = 0;
  Provenance question_origin;  // how the question set was made: ai or bank
  InterviewerPersona persona;
  std::int64_t start_time = 0;  // milliseconds since the epoch
  std::optional<std::int64_t> end_time;
  std::optional<FinalAnalysis> final_analysis;
  std::string created_at;
  std::string updated_at;

  bool finished() const { return status == "completed" || status == "cancelled"; }
  // The response recorded for a question, if any (the last one wins).
  const InterviewResponse* response_to(std::string_view question_id) const;
  // Every question has its answer.
  bool all_answered() const;
};

// The record the API answers with: the stored fields plus what the views read directly
// (questions carrying their score, feedback and answer; totals; the duration as text).
nlohmann::json session_json(const InterviewSession& session);

// Reads a record written by session_json back. Stored documents may come from a backup made
// by hand, so every member of the wrong kind reads as absent instead of throwing; nothing
// when the id or studio id is missing.
std::optional<InterviewSession> session_from_json(const nlohmann::json& record);

nlohmann::json analysis_json(const AnswerAnalysis& analysis);

// "12m 05s" for the time between start and end (milliseconds).
std::string duration_text(std::int64_t start_ms, std::int64_t end_ms);

}  // namespace korvane::server
