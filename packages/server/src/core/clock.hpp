#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace korvane::server {

using SystemTime = std::chrono::system_clock::time_point;

// ISO-8601 UTC with milliseconds: 2024-05-01T12:34:56.789Z (what the client parses as a date).
std::string iso8601(SystemTime time);
std::string now_iso8601();

// The calendar date (UTC) of a time as YYYY-MM-DD.
std::string utc_date(SystemTime time);

std::int64_t unix_millis(SystemTime time);

}  // namespace korvane::server
