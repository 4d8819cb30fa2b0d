#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Connection;

// What the workspace tells about the user's skills: the skill mappings, the profile, the
// resumes, the portfolio and the job search. Read once per insight.
struct SkillEvidence {
  struct Mapping {
    std::string id;
    std::string category;
    double confidence = 50;
    std::string skill;  // the transferable skill as written
    std::string words;  // skill, expression and applications in lower case
    int evidence = 0;
    bool verified = false;
  };
  std::vector<Mapping> mappings;
  std::string words;  // every skill the user claims anywhere, in lower case
  std::vector<std::string> specializations;
  std::string desired_roles;  // lower case
  double years_in_gaming = 0;
  int shipped_titles = 0;
  int engines = 0;
  int portfolio_projects = 0;
  int featured_projects = 0;
  int resumes = 0;
  int saved_jobs = 0;
  int applications = 0;
  bool has_profile_summary = false;
};

Result<SkillEvidence> load_skill_evidence(Connection& connection);

// GET /api/skills/pathways: the six roles of the taxonomy that fit best, best first:
// [{ id, title, description, detailedDescription, matchScore, stages, requiredSkills,
// matchingSkills, estimatedTimeToEntry, jobMarketTrend, openJobs, averageSalary? }]. The match
// weighs the role's skills found in what the user claims, the confidence of mappings in the
// role's categories, and the profile's specializations and desired roles; the market trend
// compares the role's postings in the jobs catalogue over the last 30 days with the 30 before.
Result<nlohmann::json> skill_pathways(Connection& connection, SystemTime now);

// GET /api/skills/readiness: { overallScore, categories { technical, softSkills,
// industryKnowledge, portfolio: { score, feedbackId, strengths, improvements } },
// improvementSuggestions, nextSteps, targetRoleReadiness }. Improvement and next-step ids are
// the client's catalogue keys (imp_tech_map…, step_map_skills_5…).
Result<nlohmann::json> skill_readiness(Connection& connection, SystemTime now);

// POST /api/skills/compare: the user's skills against one job's technologies and
// requirements: { jobId, jobTitle, company, matchScore, matchingSkills, missingSkills,
// matchingMappings: [mapping ids] }. not_found for an unknown job.
Result<nlohmann::json> compare_skills_with_job(Connection& connection, std::string_view job_id);

}  // namespace korvane::server
