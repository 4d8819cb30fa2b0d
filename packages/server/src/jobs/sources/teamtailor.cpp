// Teamtailor API: GET /v1/jobs?filter[company]=… gives a JSON:API document { data, links }.
#include "jobs/html_text.hpp"
#include "jobs/sources/ats_adapter.hpp"
#include "jobs/sources/posting_fields.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
namespace fields = posting_fields;

constexpr std::size_t page_size = 30;

std::optional<PageCall> teamtailor_call(const SourceRequest& request, int index,
                                        const BoardPage* previous) {
  if (index > 0 && (previous == nullptr || !previous->more)) return std::nullopt;
  return PageCall{fields::with_query(request.url, "page[size]=" + std::to_string(page_size) +
                                                      "&page[number]=" + std::to_string(index + 1)),
                  std::nullopt};
}

Result<BoardPage> teamtailor_parse(const json& answer, const SourceRequest& request) {
  if (!fields::at(answer, "data").is_array()) {
    return fail(Status::invalid("the answer has no data list"));
  }
  BoardPage page;
  for (const auto& job : fields::list(answer, "data")) {
    const auto id = fields::text(job, "id");
    const auto& attributes = fields::at(job, "attributes");
    auto title = fields::text(attributes, "title");
    if (id.empty() || title.empty()) continue;
    auto posting = fields::start_posting(request, id, std::move(title));
    posting.description = html_to_text(fields::text(attributes, "body"));
    const auto remote = fields::text(attributes, "remote-status");
    if (remote == "fully") {
      posting.remote = true;
      posting.location = "Remote";
    }
    if (remote == "hybrid") posting.hybrid = true;
    posting.employment_type = fields::optional_text(attributes, "employment-type");
    posting.posted_date = fields::timestamp(fields::at(attributes, "created-at"));
    posting.url = fields::optional_text(fields::at(job, "links"), "careersite-job-url");
    fields::finish_posting(posting, request);
    page.postings.push_back(std::move(posting));
  }
  page.more = !fields::text(fields::at(answer, "links"), "next").empty();
  return page;
}

}  // namespace

const AtsAdapter teamtailor_adapter{teamtailor_call, teamtailor_parse};

}  // namespace korvane::server
