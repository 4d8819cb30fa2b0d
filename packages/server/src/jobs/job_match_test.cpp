#include "jobs/job_match.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

TEST(JobMatchTest, KeepsOnlyScoresForTheJobsShown) {
  const std::vector<std::string> shown{"a", "b", "c"};
  const auto matches = parse_job_matches(
      R"({"matches":[
        {"jobId":"a","score":87.6,"breakdown":{"skills":140,"experience":-3},"summary":" Fit "},
        {"jobId":"a","score":10},
        {"jobId":"zzz","score":90},
        {"jobId":"b","score":"high"},
        {"jobId":"c","score":40}]})",
      shown);
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0].job_id, "a");
  EXPECT_EQ(matches[0].score, 88);
  EXPECT_EQ(matches[0].skills, 100);
  EXPECT_EQ(matches[0].experience, 0);
  EXPECT_EQ(matches[0].location, 0);
  EXPECT_EQ(matches[0].summary, "Fit");
  EXPECT_EQ(matches[1].job_id, "c");
  EXPECT_TRUE(parse_job_matches("They all look great!", shown).empty());
  EXPECT_TRUE(parse_job_matches(R"({"matches":"none"})", shown).empty());
}

TEST(JobMatchTest, PromptCarriesTheResumeAndTheJobs) {
  const auto request = job_match_prompt("Resume: Alex", nlohmann::json::array({{{"jobId", "a"}}}));
  ASSERT_EQ(request.messages.size(), 2u);
  EXPECT_EQ(request.messages[0].role, "system");
  EXPECT_NE(request.messages[1].content.find("Resume: Alex"), std::string::npos);
  EXPECT_NE(request.messages[1].content.find(R"([{"jobId":"a"}])"), std::string::npos);
}

}  // namespace
}  // namespace korvane::server
