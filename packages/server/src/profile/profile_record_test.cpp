/*
 * Pins the completeness weights case by case, and the way a checked patch and the merge work
 * together on a stored profile.
 */
#include "profile/profile_record.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

using nlohmann::json;

TEST(ProfileRecordTest, CompletenessWeighsTheSetupBaselineThenTheDetails) {
  // Holds the name and one value for each of the eight 0.05 details: 0.4 + 8 × 0.05 = 0.8, and 1.0
  // once the AI provider adds 0.2.
  const json everything{{"name", "A"},
                        {"email", "a@b.c"},
                        {"location", "L"},
                        {"currentRole", "R"},
                        {"summary", "S"},
                        {"yearsExperience", 3},
                        {"technicalSkills", {"C++"}},
                        {"linkedin", "in/a"},
                        {"gamingExperience", {{"specializations", {"game-design"}}}}};
  // The cases also fix the edges: a profile that is not an object counts as empty, a blank name or
  // an empty list earns nothing, soft and technical skills together earn one 0.05, and zero years
  // of experience still counts as given.
  static const struct {
    json profile;
    bool ai;
    double completeness;
  } cases[] = {
      {json::object(), false, 0.0},
      {json::array(), true, 0.2},
      {{{"name", "  "}}, false, 0.0},
      {{{"name", "Ada"}}, false, 0.4},
      // What the first-run setup leaves: complete for the next-step flow (0.6 and above).
      {{{"name", "Ada"}}, true, 0.6},
      {{{"name", "Ada"}, {"currentRole", "Designer"}}, true, 0.65},
      {{{"technicalSkills", json::array()}, {"github", "x"}}, false, 0.05},
      {{{"softSkills", {"Talk"}}, {"technicalSkills", {"C++"}}}, false, 0.05},
      {{{"gamingExperience", {{"gameEngines", {"Unity"}}}}, {"yearsExperience", 0}}, false, 0.1},
      {everything, false, 0.8},
      {everything, true, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(profile_completeness(c.profile, c.ai), c.completeness)
        << c.profile.dump() << " ai " << c.ai;
  }
}

TEST(ProfileRecordTest, MergeReplacesTopLevelMembersAndNullRemoves) {
  // careerGoals is replaced whole, so desiredRoles is gone afterwards.
  const json stored{{"name", "Ada"}, {"phone", "1"}, {"careerGoals", {{"desiredRoles", {"a"}}}}};
  const auto patch = validate_profile_patch(
      {{"phone", ""}, {"careerGoals", {{"willingToRelocate", true}}}, {"id", "ignored"}});
  ASSERT_TRUE(patch.has_value());
  EXPECT_EQ(merge_profile(stored, *patch),
            (json{{"name", "Ada"}, {"careerGoals", {{"willingToRelocate", true}}}}));
}

}  // namespace
}  // namespace korvane::server
