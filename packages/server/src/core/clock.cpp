#include "core/clock.hpp"

#include <fmt/format.h>

#include <ctime>

namespace korvane::server {
namespace {

std::tm utc_parts(SystemTime time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  return parts;
}

}  // namespace

std::string iso8601(SystemTime time) {
  const std::tm parts = utc_parts(time);
  const auto millis = unix_millis(time) % 1000;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", parts.tm_year + 1900,
                     parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                     millis < 0 ? millis + 1000 : millis);
}

std::string now_iso8601() {
  return iso8601(std::chrono::system_clock::now());
}

std::string utc_date(SystemTime time) {
  const std::tm parts = utc_parts(time);
  return fmt::format("{:04}-{:02}-{:02}", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

std::int64_t unix_millis(SystemTime time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace korvane::server
