#include "core/clock.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

TEST(ClockTest, ParsesTheTimestampsBoardsSend) {
  static const struct {
    const char* text;
    const char* utc;  // empty: refused
  } cases[] = {
      {"2030-01-01T10:00:00Z", "2030-01-01T10:00:00.000Z"},
      {"2030-01-01T10:00:00.25Z", "2030-01-01T10:00:00.250Z"},
      {"2030-01-01T10:00:00-05:00", "2030-01-01T15:00:00.000Z"},
      {"2030-01-01T01:30:00+0200", "2029-12-31T23:30:00.000Z"},
      {"2030-01-05 09:00:00 UTC", "2030-01-05T09:00:00.000Z"},
      {"2030-01-05", "2030-01-05T00:00:00.000Z"},
      {"2030-02-30", ""},
      {"Posted 3 days ago", ""},
      {"2030-01-01T10:00", ""},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_timestamp(c.text);
    if (std::string(c.utc).empty()) {
      EXPECT_FALSE(parsed) << c.text;
    } else {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(iso8601(*parsed), c.utc) << c.text;
    }
  }
}

TEST(ClockTest, MovesDatesAcrossMonthsAndYears) {
  EXPECT_EQ(add_days("2030-03-01", -1), "2030-02-28");
  EXPECT_EQ(add_days("2028-03-01", -1), "2028-02-29");
  EXPECT_EQ(add_days("2030-12-31", 1), "2031-01-01");
  EXPECT_EQ(add_days("not a date", 1), "not a date");
}

}  // namespace
}  // namespace korvane::server
