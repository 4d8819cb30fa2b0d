// Ashby's public job board: one GraphQL POST gives every posting of the organization.
#include <map>

#include "core/text.hpp"
#include "jobs/sources/ats_adapter.hpp"
#include "jobs/sources/posting_fields.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
namespace fields = posting_fields;

constexpr std::string_view board_query =
    "query ApiJobBoardWithTeams($organizationHostedJobsPageName: String!) { jobBoard: "
    "jobBoardWithTeams(organizationHostedJobsPageName: $organizationHostedJobsPageName) { "
    "teams { id name } jobPostings { id title teamId locationName employmentType "
    "workplaceType } } }";

std::optional<PageCall> ashby_call(const SourceRequest& request, int index, const BoardPage*) {
  if (index > 0) return std::nullopt;
  const json body{{"operationName", "ApiJobBoardWithTeams"},
                  {"variables", {{"organizationHostedJobsPageName", request.token}}},
                  {"query", board_query}};
  return PageCall{request.url, body.dump()};
}

Result<BoardPage> ashby_parse(const json& answer, const SourceRequest& request) {
  const auto& board = fields::at(fields::at(answer, "data"), "jobBoard");
  if (!board.is_object()) return fail(Status::invalid("the organization has no job board"));
  std::map<std::string, std::string> teams;
  for (const auto& team : fields::list(board, "teams")) {
    teams[fields::text(team, "id")] = fields::text(team, "name");
  }
  BoardPage page;
  for (const auto& job : fields::list(board, "jobPostings")) {
    const auto id = fields::text(job, "id");
    auto title = fields::text(job, "title");
    if (id.empty() || title.empty()) continue;
    auto posting = fields::start_posting(request, id, std::move(title));
    posting.location = fields::text(job, "locationName");
    posting.employment_type = fields::optional_text(job, "employmentType");
    const auto workplace = to_lower(fields::text(job, "workplaceType"));
    if (workplace == "remote") posting.remote = true;
    if (workplace == "hybrid") posting.hybrid = true;
    if (auto team = teams.find(fields::text(job, "teamId"));
        team != teams.end() && !team->second.empty()) {
      posting.tags.push_back(team->second);
    }
    posting.url = "https://jobs.ashbyhq.com/" + request.token + "/" + id;
    fields::finish_posting(posting, request);
    page.postings.push_back(std::move(posting));
  }
  return page;
}

}  // namespace

const AtsAdapter ashby_adapter{ashby_call, ashby_parse};

}  // namespace korvane::server
