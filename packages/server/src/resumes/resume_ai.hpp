#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

class AiService;
class Database;

// The AI actions on resumes. Each goes to the provider routed for its purpose (resume, or
// jobMatch when a resume is scored against a job), checks the model's JSON against a shape
// with one repair request (ai/structured_reply), and stores nothing unless the reply was
// usable. not_found for an unknown resume or job; unavailable, naming what to set up, when no
// provider answers.

// POST /api/resumes/{id}/ai-enhance: rewrites the summary, the experience descriptions and
// achievements and the project descriptions from the facts already in the resume, and
// stores them. An item the user changed or removed while the model was writing keeps the
// user's version. Answers the updated resume record.
// The shapes (core/json_shape.hpp) of what the model answers for a score and an analysis,
// and of the question and synthesis request bodies.
const nlohmann::json& resume_score_shape();
const nlohmann::json& resume_analysis_shape();
const nlohmann::json& resume_questions_request_shape();
const nlohmann::json& resume_synthesis_request_shape();

Result<nlohmann::json> enhance_resume(Database& database, AiService& ai, std::string_view id);

// POST /api/resumes/{id}/ai-score: { resumeId, jobId?, score, breakdown { content, impact,
// keywords, formatting, gamingRelevance }, strengths, improvements, summary, provider, model,
// scoredAt }, also kept as the resume's aiScore.
Result<nlohmann::json> score_resume(Database& database, AiService& ai, std::string_view id,
                                    const std::optional<std::string>& job_id);

// POST /api/ai/analyze-resume: { resumeId, atsScore, strengths, weaknesses, suggestions,
// keywords, summary, provider, model, analyzedAt }, also kept as the resume's aiAnalysis.
Result<nlohmann::json> analyze_resume(Database& database, AiService& ai, std::string_view id);

// POST /api/resumes/from-questions/generate with { targetRole, studioName?, experienceLevel? }
// (checked here): { questions: [{ id, question, category }], targetRole, … } tailored to the
// role, the studio (its stored profile when the workspace knows it) and the level.
Result<nlohmann::json> generate_resume_questions(Database& database, AiService& ai,
                                                 const nlohmann::json& body);

// POST /api/resumes/from-questions/synthesize with { questionsAndAnswers: [{ id, question,
// answer, category }] } (checked here): writes a resume from the answers only (contact details
// come from the user profile, never from the model), stores it and answers the new record.
Result<nlohmann::json> synthesize_resume(Database& database, AiService& ai,
                                         const nlohmann::json& body);

}  // namespace korvane::server
