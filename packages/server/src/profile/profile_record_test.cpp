#include "profile/profile_record.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

using nlohmann::json;

TEST(ProfileRecordTest, CompletenessCountsFilledFacts) {
  static const struct {
    json profile;
    double completeness;
  } cases[] = {
      {json::object(), 0.0},
      {{{"name", "  "}}, 0.0},
      {{{"name", "Ada"}}, 0.1},
      {{{"name", "Ada"}, {"currentRole", "Designer"}}, 0.2},
      {{{"technicalSkills", json::array()}, {"github", "x"}}, 0.1},
      {{{"gamingExperience", {{"gameEngines", {"Unity"}}}}, {"yearsExperience", 0}}, 0.2},
      {{{"name", "A"},
        {"email", "a@b.c"},
        {"location", "L"},
        {"currentRole", "R"},
        {"summary", "S"},
        {"yearsExperience", 3},
        {"technicalSkills", {"C++"}},
        {"softSkills", {"Talk"}},
        {"linkedin", "in/a"},
        {"gamingExperience", {{"specializations", {"game-design"}}}}},
       1.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(profile_completeness(c.profile), c.completeness) << c.profile.dump();
  }
}

TEST(ProfileRecordTest, MergeReplacesTopLevelMembersAndNullRemoves) {
  const json stored{{"name", "Ada"}, {"phone", "1"}, {"careerGoals", {{"desiredRoles", {"a"}}}}};
  const auto patch = validate_profile_patch(
      {{"phone", ""}, {"careerGoals", {{"willingToRelocate", true}}}, {"id", "ignored"}});
  ASSERT_TRUE(patch.has_value());
  EXPECT_EQ(merge_profile(stored, *patch),
            (json{{"name", "Ada"}, {"careerGoals", {{"willingToRelocate", true}}}}));
}

}  // namespace
}  // namespace korvane::server
