#pragma once

#include <array>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

// The applicant-tracking systems whose public company boards a refresh reads.
inline constexpr std::array<std::string_view, 8> board_types{
    "greenhouse", "lever",           "recruitee",  "workable",
    "ashby",      "smartrecruiters", "teamtailor", "workday"};

struct GreenhouseBoard {
  std::string board;
  std::string company;
};

struct LeverCompany {
  std::string slug;
  std::string company;
};

struct CompanyBoard {
  std::string name;
  std::string token;
  std::string type;  // one of board_types
  int priority = 0;
};

// Where and how a refresh fetches jobs (automationSettings.jobProviders), defaults filled in.
// Only enabled sources are listed; company boards highest priority first.
struct JobProviderSettings {
  std::chrono::milliseconds timeout{5000};
  std::size_t company_board_limit = 50;
  std::string unknown_location = "Unknown location";
  std::string unknown_company = "Unknown company";
  std::string greenhouse_base = "https://boards-api.greenhouse.io";
  int greenhouse_max_pages = 5;
  std::string lever_base = "https://api.lever.co/v0/postings";
  int lever_max_pages = 5;
  std::map<std::string, std::string, std::less<>> templates;  // type → URL with {token}
  std::vector<GreenhouseBoard> greenhouse_boards;
  std::vector<LeverCompany> lever_companies;
  std::vector<CompanyBoard> company_boards;
  // Jobs no source has listed for this many days leave the job list (staleJobArchiveDays).
  int archive_after_days = 30;
};

// The public job-board service URL of each type, `{token}` standing for the board's token.
const std::map<std::string, std::string, std::less<>>& default_board_templates();

// Reads the stored settings leniently: a value of the wrong kind or out of range gives the
// default (numbers are clamped to their ranges), an entry without its identifying text or
// not enabled is left out.
JobProviderSettings job_provider_settings(const nlohmann::json& stored_settings);

// Checks jobProviders as a settings update sends it; fails naming the first wrong field by
// its path ("jobProviders.companyBoards.0.priority must be …"). Returns it with texts trimmed.
Result<nlohmann::json> validate_job_providers(const nlohmann::json& value, const std::string& path);

}  // namespace korvane::server
