#pragma once

#include <nlohmann/json.hpp>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

// GET /api/ai/usage. From the stored conversations: totalMessages, userMessages,
// assistantMessages, sessions. From the recorded provider calls: totalRequests,
// successfulRequests, failedRequests, promptTokens, completionTokens, averageLatencyMs (of the
// successful calls; 0 without any), and the same figures grouped byProvider, byModel (with its
// provider) and byPurpose, busiest first.
Result<nlohmann::json> usage_report(Connection& connection);

}  // namespace korvane::server
