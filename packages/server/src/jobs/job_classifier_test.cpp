#include "jobs/job_classifier.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

using nlohmann::json;

JobPosting posting(std::string title, std::string company, std::string location,
                   std::string description = {}) {
  JobPosting job;
  job.title = std::move(title);
  job.company = std::move(company);
  job.location = std::move(location);
  job.description = std::move(description);
  return job;
}

TEST(JobClassifierTest, ReadsLevelTypeAndStudioFromTitlesAndCompanies) {
  const auto taxonomy = default_job_taxonomy();
  static const struct {
    const char* title;
    const char* company;
    const char* level;  // empty: none
    const char* type;
    const char* studio;
  } cases[] = {
      {"Senior Gameplay Programmer", "Riot Games", "senior", "full-time", "AAA"},
      {"Lead Producer", "EA", "senior", "full-time", "AAA"},
      {"Associate Producer", "Team Ease", "junior", "full-time", "Unknown"},
      {"Art Director", "King", "director", "full-time", "Mobile"},
      {"Gameplay Intern", "Thinking Studio", "entry", "internship", "Unknown"},
      {"Principal Engineer (Contract)", "Valve", "principal", "contract", "Platform"},
      {"Level Designer", "Meta Reality Labs", "", "full-time", "VR/AR"},
  };
  for (const auto& c : cases) {
    const auto traits = classify_job(posting(c.title, c.company, "Seattle"), taxonomy);
    EXPECT_EQ(traits.experience_level.value_or(""), c.level) << c.title;
    EXPECT_EQ(traits.job_type, c.type) << c.title;
    EXPECT_EQ(traits.studio_type, c.studio) << c.company;
  }
  EXPECT_EQ(experience_level_of("Programmer", std::string("mid_senior_level")), "mid");
  EXPECT_EQ(employment_type_of(std::string("Part-time"), "Tester"), "part-time");
}

TEST(JobClassifierTest, FindsPlacesPlatformsGenresAndTechnologies) {
  const auto traits = classify_job(
      posting("Gameplay Engineer", "Studio", "Remote (EU)",
              "An FPS for PlayStation and Xbox built with Unreal Engine, C++ and Perforce. "
              "Hybrid teams welcome."),
      default_job_taxonomy());
  EXPECT_TRUE(traits.remote);
  EXPECT_FALSE(traits.hybrid.has_value());  // hybrid in the description, not the place
  EXPECT_EQ(traits.platforms, (std::vector<std::string>{"PlayStation", "Xbox"}));
  EXPECT_EQ(traits.genres, std::vector<std::string>{"Shooter"});
  EXPECT_EQ(traits.technologies, (std::vector<std::string>{"Unreal Engine", "Perforce", "C++"}));
  EXPECT_EQ(traits.requirements, (std::vector<std::string>{"C++", "Unreal Engine"}));
  EXPECT_TRUE(classify_job(posting("Artist", "S", "Paris (Hybrid)"), default_job_taxonomy())
                  .hybrid.value_or(false));
}

TEST(JobClassifierTest, UsesTheStoredTaxonomyWithItsSynonymsAndOrder) {
  const json settings{
      {"jobTaxonomy",
       {{"keywords",
         {{{"id", "p"}, {"category", "platform"}, {"label", "Switch"}, {"synonyms", {"nintendo"}}},
          {{"id", "off"}, {"category", "technology"}, {"label", "Godot"}, {"enabled", false}}}},
        {"studioRules",
         {{{"id", "b"}, {"studioType", "Indie"}, {"keyword", "ember"}, {"sortOrder", 2}},
          {{"id", "a"}, {"studioType", "AAA"}, {"keyword", "ember"}, {"sortOrder", 1}}}}}}};
  const auto taxonomy = job_taxonomy_from_settings(settings);
  const auto traits = classify_job(
      posting("Engineer", "Ember Games", "Oslo", "Nintendo titles in Godot"), taxonomy);
  EXPECT_EQ(traits.platforms, std::vector<std::string>{"Switch"});
  EXPECT_TRUE(traits.technologies.empty());
  EXPECT_EQ(traits.studio_type, "AAA");
  EXPECT_FALSE(job_taxonomy_from_settings(json::object()).studio_rules.empty());
}

}  // namespace
}  // namespace korvane::server
