#pragma once

#include <nlohmann/json.hpp>

#include "core/clock.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Connection;

// The profile's completeness as the statistics report it (profile_completeness with whether
// an AI provider is configured).
Result<double> workspace_profile_completeness(Connection& connection);

// GET /api/stats/dashboard: counts across the workspace in the shape of the dashboard
// statistics record (profile, jobs, resumes, coverLetters, portfolio, interviews, skills,
// gamification, ai, automation). `now` decides what "today" is (UTC).
Result<nlohmann::json> dashboard_stats(Connection& connection, SystemTime now);

// GET /api/stats/weekly: per-day activity for the seven UTC days ending today.
Result<nlohmann::json> weekly_stats(Connection& connection, SystemTime now);

// GET /api/stats/career: level standing, applications by status, interview results, mapped
// skills and career assets.
Result<nlohmann::json> career_stats(Connection& connection);

}  // namespace korvane::server
