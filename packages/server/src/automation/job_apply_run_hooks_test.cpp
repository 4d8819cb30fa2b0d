#include "automation/job_apply_run_hooks.hpp"

#include <gtest/gtest.h>

#include "automation/apply_policy.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

TEST(JobApplyRunHooksTest, KeepsOnlyAnswersToQuestionsAskedAndOnlyOfferedChoices) {
  const json questions = {
      {{"id", "k1"}, {"label", "Authorized to work in Canada?"}, {"options", {"Yes", "No"}}},
      {{"id", "k2"}, {"label", "Favourite engine"}},
      {{"id", "k3"}, {"label", "Expected salary"}},
      {{"id", "k4"}, {"label", "Pronouns"}, {"options", {"she/her", "he/him", "they/them"}}},
      {{"id", "k5"}, {"label", "Start date"}}};
  const json reply{{"answers",
                    {{"k1", "yes"},           // matched without case, kept as offered
                     {"k2", "Unreal Engine"},  // free text
                     {"k3", nullptr},          // the AI did not know
                     {"k4", "any"},            // not a choice offered: dropped
                     {"k5", " null "},         // a model writing null as text
                     {"k99", "injected"}}}};   // never asked
  EXPECT_EQ(checked_answers(reply, questions), (json{{"k1", "Yes"}, {"k2", "Unreal Engine"}}));
  EXPECT_EQ(checked_answers(json("not an object"), questions), json::object());
}

TEST(JobApplyRunHooksTest, ApplicantFactsPreferTheResumeAndSplitTheName) {
  const json profile{{"name", "Profile Name"},
                     {"email", "profile@example.test"},
                     {"currentRole", "Gameplay Programmer"},
                     {"yearsExperience", 6},
                     {"github", "https://github.test/ada"}};
  const json resume{{"personalInfo",
                     {{"name", "Ada María Lovelace"},
                      {"email", "ada@example.test"},
                      {"linkedIn", "https://linkedin.test/in/ada"}}},
                    {"experience", {{{"title", "Engine Programmer"}, {"company", "Ember"}}}}};
  const auto facts = applicant_facts(profile, resume);
  EXPECT_EQ(facts["fullName"], "Ada María Lovelace");
  EXPECT_EQ(facts["firstName"], "Ada");
  EXPECT_EQ(facts["lastName"], "Lovelace");
  EXPECT_EQ(facts["email"], "ada@example.test");
  EXPECT_EQ(facts["linkedin"], "https://linkedin.test/in/ada");
  EXPECT_EQ(facts["github"], "https://github.test/ada");
  EXPECT_EQ(facts["currentTitle"], "Gameplay Programmer");
  EXPECT_EQ(facts["currentCompany"], "Ember");
  EXPECT_EQ(facts["yearsExperience"], "6");
  EXPECT_FALSE(facts.contains("phone"));
}

TEST(ApplyPolicyTest, TheDoNotApplyListMatchesNamesAndDomains) {
  ApplyPolicy policy;
  policy.do_not_apply = {"Acme Games, Inc.", "badjobs.test", "www.spam.test"};
  static const struct {
    const char* company;
    const char* host;
    const char* blocked_by;
  } cases[] = {
      {"ACME games", "careers.acme.test", "Acme Games, Inc."},
      {"Acme Games Ltd", "", "Acme Games, Inc."},
      {"Acme Gamesworks", "", ""},
      {"", "badjobs.test", "badjobs.test"},
      {"", "eu.badjobs.test", "badjobs.test"},
      {"", "notbadjobs.test", ""},
      {"", "spam.test", "www.spam.test"},
      {"Riot Games", "boards.greenhouse.test", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(blocking_entry(policy, c.company, c.host), c.blocked_by) << c.company << " " << c.host;
  }
}

TEST(ApplyPolicyTest, ThePolicyIsCheckedAndKeptTidy) {
  auto stored = validate_apply_policy(
      {{"submitApplications", true}, {"dailyCap", 3}, {"doNotApply", {" Acme ", "acme", "", "Beta"}}});
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ((*stored)["doNotApply"], json({"Acme", "Beta"}));
  for (const json& bad : {json{{"dailyCap", 0}}, json{{"dailyCap", 51}}, json{{"dailyCap", "ten"}},
                          json{{"submitApplications", "yes"}}, json{{"doNotApply", "Acme"}},
                          json{{"unknown", 1}}}) {
    EXPECT_FALSE(validate_apply_policy(bad).has_value()) << bad.dump();
  }
  const auto defaults = apply_policy_from(json::object());
  EXPECT_FALSE(defaults.submit_applications);
  EXPECT_EQ(defaults.daily_cap, 10);
}

}  // namespace
}  // namespace korvane::server
