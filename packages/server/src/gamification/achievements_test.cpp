#include "gamification/achievements.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "storage/test_database.hpp"

namespace korvane::server {
namespace {

const AchievementDefinition& definition(std::string_view id) {
  const auto all = achievement_definitions();
  return *std::ranges::find_if(all, [&](const auto& each) { return each.id == id; });
}

// Unlocks within one millisecond (two quick actions) share a time; they still come back in the
// order they were unlocked, not in the order of their names.
TEST(AchievementsTest, UnlockedOnesComeInTheOrderTheyWereUnlocked) {
  testing::TestDatabase database;
  const std::string same_time = "2030-01-01T10:00:00.000Z";
  auto ids = database->write([&](Connection& connection) -> Result<std::vector<std::string>> {
    for (const auto* id : {"first-save", "first-application"}) {
      if (auto stored = store_unlock(connection, definition(id), same_time); !stored) {
        return fail(stored.error());
      }
    }
    if (auto stored =
            store_unlock(connection, definition("first-save"), "2029-12-31T09:00:00.000Z");
        !stored) {
      return fail(stored.error());
    }
    return unlocked_achievement_ids(connection);
  });
  ASSERT_TRUE(ids.has_value()) << ids.error().message();
  EXPECT_EQ(*ids, (std::vector<std::string>{"first-save", "first-application"}))
      << "an unlock kept its first time";
}

}  // namespace
}  // namespace korvane::server
