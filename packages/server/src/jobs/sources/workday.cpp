// Workday job sites: POST /wday/cxs/{tenant}/jobs with { limit, offset } gives
// { total, jobPostings }.
#include "jobs/sources/ats_adapter.hpp"
#include "jobs/sources/posting_fields.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
namespace fields = posting_fields;

// Workday refuses pages larger than 20.
constexpr std::size_t page_size = 20;

std::optional<PageCall> workday_call(const SourceRequest& request, int index, const BoardPage*) {
  const json body{{"appliedFacets", json::object()},
                  {"limit", page_size},
                  {"offset", static_cast<std::size_t>(index) * page_size},
                  {"searchText", ""}};
  return PageCall{request.url, body.dump()};
}

Result<BoardPage> workday_parse(const json& answer, const SourceRequest& request) {
  if (!fields::at(answer, "jobPostings").is_array()) {
    return fail(Status::invalid("the answer has no jobPostings list"));
  }
  BoardPage page;
  for (const auto& job : fields::list(answer, "jobPostings")) {
    const auto path = fields::text(job, "externalPath");
    const auto& bullets = fields::list(job, "bulletFields");
    const auto id =
        !bullets.empty() && bullets[0].is_string() ? bullets[0].get<std::string>() : path;
    auto title = fields::text(job, "title");
    if (id.empty() || title.empty()) continue;
    auto posting = fields::start_posting(request, id, std::move(title));
    posting.location = fields::text(job, "locationsText");
    const auto remote = fields::text(job, "remoteType");
    if (remote.find("Remote") != std::string::npos) posting.remote = true;
    if (remote.find("Hybrid") != std::string::npos) posting.hybrid = true;
    if (!path.empty()) {
      posting.url = fields::origin_of(request.url) + "/" + request.token + path;
    }
    fields::finish_posting(posting, request);
    page.postings.push_back(std::move(posting));
  }
  const auto& total = fields::at(answer, "total");
  if (total.is_number_unsigned()) page.total = total.get<std::size_t>();
  page.more = fields::list(answer, "jobPostings").size() >= page_size;
  return page;
}

}  // namespace

const AtsAdapter workday_adapter{workday_call, workday_parse};

}  // namespace korvane::server
