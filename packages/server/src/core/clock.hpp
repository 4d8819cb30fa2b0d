#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::server {

using SystemTime = std::chrono::system_clock::time_point;

// ISO-8601 UTC with milliseconds: 2024-05-01T12:34:56.789Z (what the client parses as a date).
std::string iso8601(SystemTime time);
std::string now_iso8601();

// The calendar date (UTC) of a time as YYYY-MM-DD.
std::string utc_date(SystemTime time);

// The calendar date of a time in this computer's time zone as YYYY-MM-DD: the user's day,
// which daily challenges and streaks follow. SQLite's date(x, 'localtime') agrees with it.
std::string local_date(SystemTime time);

// A YYYY-MM-DD date moved by whole days (negative goes back); the text as it is when it is
// not a date.
std::string add_days(const std::string& date, int days);

std::int64_t unix_millis(SystemTime time);

// A time written as ISO-8601 ("2024-05-01T12:34:56Z", with fractions or an offset such as
// "-05:00"), as "2024-05-01 12:34:56 UTC", or as a bare date (midnight UTC). Nothing for
// anything else.
std::optional<SystemTime> parse_timestamp(std::string_view text);

// The first moment of a local calendar date (YYYY-MM-DD) in this computer's time zone;
// nothing when the text is not a date.
std::optional<SystemTime> local_day_start(const std::string& date);

}  // namespace korvane::server
