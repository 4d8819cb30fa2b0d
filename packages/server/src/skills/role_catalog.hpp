#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace korvane::server {

// Career families of the game industry; each has its own path into the industry.
enum class RoleFamily { programming, design, art, audio, quality, production, business };

// One role of the taxonomy (the 32 specializations a profile may name), with what the skill
// pathways need to judge a candidate against it.
struct Role {
  std::string_view id;  // the taxonomy value: gameplay-programming, level-design…
  std::string_view title;
  RoleFamily family;
  std::string_view description;
  std::vector<std::string_view> skills;      // matched as whole words, ignoring case
  std::vector<std::string_view> categories;  // skill-mapping categories that count for it
  std::vector<std::string_view> job_titles;  // job-board role labels of this role
  std::string_view time_to_entry;
};

// The 32 roles, in the taxonomy's order.
std::span<const Role> role_catalog();

const Role* find_role(std::string_view id);

// One step of a family's path: title, duration and what it takes.
struct PathStage {
  std::string_view title;
  std::string_view duration;
  std::string_view description;
  std::vector<std::string_view> outcomes;
};

std::span<const PathStage> family_stages(RoleFamily family);

// How the family's work looks day to day (a pathway's detailed description).
std::string_view family_overview(RoleFamily family);

}  // namespace korvane::server
