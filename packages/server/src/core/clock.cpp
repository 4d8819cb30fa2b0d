#include "core/clock.hpp"

#include <fmt/format.h>

#include <cstdio>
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

std::string local_date(SystemTime time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  return fmt::format("{:04}-{:02}-{:02}", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

std::string add_days(const std::string& date, int days) {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  if (date.size() != 10 || std::sscanf(date.c_str(), "%4d-%2u-%2u", &year, &month, &day) != 3) {
    return date;
  }
  const std::chrono::year_month_day parsed{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
  if (!parsed.ok()) return date;
  const std::chrono::year_month_day moved{std::chrono::sys_days(parsed) + std::chrono::days(days)};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(moved.year()),
                     static_cast<unsigned>(moved.month()), static_cast<unsigned>(moved.day()));
}

std::int64_t unix_millis(SystemTime time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

std::optional<SystemTime> parse_timestamp(std::string_view text) {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int consumed = 0;
  const std::string copy(text);
  if (std::sscanf(copy.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) != 3 ||
      consumed != 10) {
    return std::nullopt;
  }
  std::string_view rest = text.substr(10);
  long long offset_seconds = 0;
  long long millis = 0;
  if (!rest.empty()) {
    if (rest[0] != 'T' && rest[0] != ' ') return std::nullopt;
    const std::string clock(rest.substr(1));
    int used = 0;
    if (std::sscanf(clock.c_str(), "%2d:%2d:%2d%n", &hour, &minute, &second, &used) != 3 ||
        used != 8) {
      return std::nullopt;
    }
    rest = rest.substr(1 + 8);
    if (!rest.empty() && rest[0] == '.') {
      std::size_t digits = 1;
      long long scale = 100;
      while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        millis += (rest[digits] - '0') * scale;
        scale /= 10;
        ++digits;
      }
      rest = rest.substr(digits);
    }
    if (rest == "Z" || rest == " UTC" || rest == "UTC" || rest.empty()) {
      // UTC
    } else if ((rest[0] == '+' || rest[0] == '-') && (rest.size() == 6 || rest.size() == 5)) {
      const std::string zone(rest.substr(1));
      int zone_hours = 0;
      int zone_minutes = 0;
      if (std::sscanf(zone.c_str(), rest.size() == 6 ? "%2d:%2d" : "%2d%2d", &zone_hours,
                      &zone_minutes) != 2) {
        return std::nullopt;
      }
      offset_seconds = (rest[0] == '+' ? 1 : -1) * (zone_hours * 3600LL + zone_minutes * 60LL);
    } else {
      return std::nullopt;
    }
  }
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const auto seconds = std::chrono::sys_days(date).time_since_epoch() + std::chrono::hours(hour) +
                       std::chrono::minutes(minute) + std::chrono::seconds(second) -
                       std::chrono::seconds(offset_seconds);
  return SystemTime(
      std::chrono::duration_cast<SystemTime::duration>(seconds) +
      std::chrono::duration_cast<SystemTime::duration>(std::chrono::milliseconds(millis)));
}

std::optional<SystemTime> local_day_start(const std::string& date) {
  int year = 0;
  int month = 0;
  int day = 0;
  if (date.size() != 10 || std::sscanf(date.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3) {
    return std::nullopt;
  }
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&parts);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(seconds);
}

}  // namespace korvane::server
