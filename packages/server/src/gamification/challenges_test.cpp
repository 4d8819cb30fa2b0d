#include "gamification/challenges.hpp"

#include <gtest/gtest.h>

#include <set>

namespace korvane::server {
namespace {

TEST(ChallengesTest, EachDayHasOneChallengePerSlotAndTheSlotsRotate) {
  std::set<std::string_view> seen_first_slot;
  for (int day = 1; day <= 8; ++day) {
    const auto date = "2030-01-0" + std::to_string(day);
    const auto picked = challenges_of_day(date);
    EXPECT_EQ(picked[0]->category, "job_search") << date;
    EXPECT_NE(picked[1]->category, "job_search") << date;
    EXPECT_EQ(picked[2]->category, "engagement") << date;
    seen_first_slot.insert(picked[0]->key);
  }
  // Four job-search challenges take turns.
  EXPECT_EQ(seen_first_slot.size(), 4u);
  EXPECT_EQ(challenges_of_day("2030-01-01")[0], challenges_of_day("2030-01-01")[0]);
  EXPECT_NE(challenges_of_day("2030-01-01")[0], challenges_of_day("2030-01-02")[0]);
  for (const auto& challenge : challenge_templates()) {
    EXPECT_GT(challenge.goal, 0) << challenge.key;
    EXPECT_GT(challenge.xp_reward, 0) << challenge.key;
  }
}

}  // namespace
}  // namespace korvane::server
