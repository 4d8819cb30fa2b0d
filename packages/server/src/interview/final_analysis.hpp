#pragma once

#include "interview/session_record.hpp"

namespace korvane::server {

// The analysis of a finished session, summed up from its scored answers (the last answer to
// each question counts). The overall score is the mean over all questions, an unanswered one
// counting 0; aiAverageScore is the mean of the AI-scored answers only (null without one).
// analysisSource is ai or heuristic when every answer was scored that way, mixed when both
// occur and unknown when nothing was answered. Strengths and improvements are the ones the
// answers named most often; recommendations follow from the gaps (STAR elements missing in
// most answers, unanswered questions, the weakest question type).
FinalAnalysis final_analysis(const InterviewSession& session);

}  // namespace korvane::server
