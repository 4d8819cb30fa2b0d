#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/status.hpp"
#include "interview/session_record.hpp"

namespace korvane::server {

class Connection;

// Interview sessions in the interview_sessions table: the whole record as a JSON document,
// with the columns the statistics, the search index and the dashboard read beside it.

// Inserts the session or replaces the stored one with the same id. The target job is linked
// only while that job is in the catalogue.
Outcome save_session(Connection& connection, const InterviewSession& session);

// Nothing when no session has the id.
Result<std::optional<InterviewSession>> load_session(Connection& connection,
                                                     const std::string& id);

// Every session, newest first; a stored document that no longer reads as a session is skipped.
Result<std::vector<InterviewSession>> list_sessions(Connection& connection);

// The practice statistics: totalSessions, completedSessions, activeSessions, averageScore and
// bestScore (of completed sessions; 0 without one), lastScore, totalResponses,
// aiScoredResponses, heuristicScoredResponses and improvementTrend: the mean score of the later
// half of the completed sessions minus that of the earlier half (the middle one left out when
// their number is odd), 0 with fewer than two.
Result<nlohmann::json> interview_stats(Connection& connection);

// The name of a studio in the catalogue; nothing when the id is unknown.
Result<std::optional<std::string>> studio_name_of(Connection& connection, const std::string& id);

// A stored resume as the prompts read it; empty when the id is unknown.
Result<std::string> resume_text_of(Connection& connection, const std::string& id);

}  // namespace korvane::server
