#include "jobs/job_provider_settings.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

using nlohmann::json;

json stored(const json& providers) {
  return {{"automationSettings", {{"jobProviders", providers}}}};
}

TEST(JobProviderSettingsTest, DefaultsPointAtThePublicServices) {
  const auto settings = job_provider_settings(json::object());
  EXPECT_EQ(settings.timeout.count(), 5000);
  EXPECT_EQ(settings.company_board_limit, 50u);
  EXPECT_EQ(settings.greenhouse_base, "https://boards-api.greenhouse.io");
  EXPECT_EQ(settings.lever_base, "https://api.lever.co/v0/postings");
  EXPECT_EQ(settings.templates.at("workday"),
            "https://{token}.myworkdayjobs.com/wday/cxs/{token}/jobs");
  EXPECT_TRUE(settings.greenhouse_boards.empty());
}

TEST(JobProviderSettingsTest, ReadsStoredValuesLeniently) {
  const auto settings = job_provider_settings(stored(
      {{"providerTimeoutMs", 10},
       {"companyBoardResultLimit", 500},
       {"greenhouseMaxPages", "many"},
       {"unknownCompanyLabel", "  "},
       {"leverApiBaseUrl", "http://127.0.0.1:9/lever/"},
       {"companyBoardApiTemplates", {{"ashby", "http://127.0.0.1:9/ashby"}, {"lever", 3}}},
       {"greenhouseBoards",
        {{{"board", "riot"}, {"company", "Riot"}, {"enabled", true}},
         {{"board", "off"}, {"enabled", false}},
         {{"board", " "}, {"enabled", true}},
         "not a record"}},
       {"companyBoards",
        {{{"name", "Low"}, {"token", "low"}, {"type", "lever"}, {"enabled", true}, {"priority", 1}},
         {{"name", "High"}, {"token", "high"}, {"enabled", true}, {"priority", 900}},
         {{"name", "Odd"}, {"token", "odd"}, {"type", "bamboo"}, {"enabled", true}}}}}));
  EXPECT_EQ(settings.timeout.count(), 100);
  EXPECT_EQ(settings.company_board_limit, 200u);
  EXPECT_EQ(settings.greenhouse_max_pages, 5);
  EXPECT_EQ(settings.unknown_company, "Unknown company");
  EXPECT_EQ(settings.lever_base, "http://127.0.0.1:9/lever");
  EXPECT_EQ(settings.templates.at("ashby"), "http://127.0.0.1:9/ashby");
  EXPECT_EQ(settings.templates.at("lever"), default_board_templates().at("lever"));
  ASSERT_EQ(settings.greenhouse_boards.size(), 1u);
  EXPECT_EQ(settings.greenhouse_boards[0].board, "riot");
  ASSERT_EQ(settings.company_boards.size(), 2u);
  EXPECT_EQ(settings.company_boards[0].token, "high");  // highest priority first
  EXPECT_EQ(settings.company_boards[0].type, "greenhouse");
}

}  // namespace
}  // namespace korvane::server
