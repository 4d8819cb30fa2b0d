/*
 * Checks the automation audit under four conditions (default settings, unreadable settings,
 * half-filled portal settings and an environment with nothing installed) and then the rules that
 * turn stored portal settings into a full portal list. Both tests build their settings through one
 * helper that nests a portal list where the server looks for it, and audit entries are looked up
 * by id, so the order of entries is not tested.
 */
#include "automation/capability_audit.hpp"

#include <gtest/gtest.h>

#include "scrapers/gaming_portals.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// An unknown id gives a null json, so the comparison that follows fails in the test instead of
// throwing.
json entry(const json& audit, const std::string& id) {
  for (const auto& item : audit["capabilities"]) {
    if (item["id"] == id) return item;
  }
  return {};
}

json portals(json list) {
  return {{"automationSettings", {{"jobProviders", {{"gamingPortals", std::move(list)}}}}}};
}

TEST(CapabilityAuditTest, ReportsWhatStandsInTheWayOfEachAutomation) {
  const AutomationEnvironment ready{.runner_available = true, .browser_available = true};
  const auto defaults = capability_audit(json::object(), ready);
  // Eight is job apply, the studio scrape and six portals.
  EXPECT_EQ(defaults["summary"]["total"], 8);
  EXPECT_EQ(defaults["summary"]["configured"], 3);  // job apply, studios, Hitmarker
  EXPECT_EQ(defaults["summary"]["liveUpdatesAvailable"], 8);
  EXPECT_EQ(entry(defaults, "scrape_jobs_hitmarker")["issues"], json::array());
  EXPECT_EQ(entry(defaults, "scrape_jobs_hitmarker")["target"], "jobs_hitmarker");
  EXPECT_EQ(entry(defaults, "scrape_jobs_grackle")["issues"],
            json({{{"code", "portal_disabled"}, {"portalId", "grackle"}, {"portalName", "GrackleHQ"}}}));
  EXPECT_EQ(entry(defaults, "scrape_jobs_grackle")["enabled"], false);

  // Job apply does not depend on the portal settings, so it stays configured when they cannot be
  // read.
  const auto unreadable = capability_audit(fail(Status::io_error("disk")), ready);
  EXPECT_EQ(entry(unreadable, "scrape_jobs_pocketgamer")["issues"][0]["code"],
            "provider_settings_unavailable");
  EXPECT_EQ(entry(unreadable, "job_apply")["configured"], true);

  // Stored entries without ids fill the first portals by position; the others are missing.
  const auto partial = capability_audit(
      portals({{{"name", "HM"}, {"enabled", true}}, {{"name", "GR"}, {"enabled", true}}}), ready);
  EXPECT_EQ(entry(partial, "scrape_jobs_grackle")["configured"], true);
  EXPECT_EQ(entry(partial, "scrape_jobs_grackle")["name"], "GR");
  EXPECT_EQ(entry(partial, "scrape_jobs_pocketgamer")["issues"],
            json({{{"code", "portal_configuration_missing"}, {"portalId", "pocketgamer"}}}));

  const auto bare = capability_audit(json::object(), {});
  // The double braces keep each issue an object of its own; a plain list of pairs would collapse
  // into one object.
  EXPECT_EQ(entry(bare, "job_apply")["issues"],
            json({{{"code", "runner_missing"}}, {{"code", "browser_missing"}}}));
  EXPECT_EQ(entry(bare, "scrape_studios")["configured"], false);
  EXPECT_EQ(bare["summary"]["configured"], 0);
}

TEST(GamingPortalsTest, StoredPortalsFollowTheNormalisationRules) {
  // The entries are stored out of order: pocketgamer comes second here yet lands at index 5, so
  // ids take precedence over position.
  const auto six = gaming_portals_from(portals(
      {{{"id", "hitmarker"}, {"name", " "}, {"fallbackUrl", "https://jobs.example.com/x"}, {"enabled", false}},
       {{"id", "pocketgamer"}, {"name", "PG"}, {"fallbackUrl", "http://127.0.0.1:9/pg"}, {"enabled", true}},
       {{"id", "grackle"}, {"fallbackUrl", "https://grackle.test/jobs"}, {"enabled", "yes"}}}));
  ASSERT_EQ(six.size(), 6u);
  EXPECT_EQ(six[0].name, "Hitmarker");
  EXPECT_EQ(six[0].fallback_url, "https://hitmarker.net/jobs");  // placeholder domain reverts
  EXPECT_FALSE(six[0].enabled);
  EXPECT_EQ(six[1].fallback_url, "https://gracklehq.com/jobs");
  EXPECT_FALSE(six[1].enabled);  // only true is true
  EXPECT_EQ(six[5].name, "PG");
  EXPECT_EQ(six[5].fallback_url, "http://127.0.0.1:9/pg");
  EXPECT_TRUE(six[5].enabled);
}

}  // namespace
}  // namespace korvane::server
