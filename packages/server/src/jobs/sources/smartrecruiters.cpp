// SmartRecruiters posting API: GET /v1/companies/{company}/postings?limit=…&offset=… gives
// { content, totalFound }.
#include "jobs/sources/ats_adapter.hpp"
#include "jobs/sources/posting_fields.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
namespace fields = posting_fields;

constexpr std::size_t page_size = 100;

std::optional<PageCall> smartrecruiters_call(const SourceRequest& request, int index,
                                             const BoardPage*) {
  return PageCall{
      fields::with_query(request.url, "limit=" + std::to_string(page_size) +
                                          "&offset=" + std::to_string(index * page_size)),
      std::nullopt};
}

Result<BoardPage> smartrecruiters_parse(const json& answer, const SourceRequest& request) {
  if (!fields::at(answer, "content").is_array()) {
    return fail(Status::invalid("the answer has no content list"));
  }
  BoardPage page;
  for (const auto& job : fields::list(answer, "content")) {
    const auto id = fields::text(job, "id");
    auto title = fields::text(job, "name");
    if (id.empty() || title.empty()) continue;
    auto posting = fields::start_posting(request, id, std::move(title));
    if (posting.company.empty()) posting.company = fields::text(fields::at(job, "company"), "name");
    const auto& place = fields::at(job, "location");
    posting.location =
        fields::join_place({fields::text(place, "city"), fields::text(place, "region"),
                            fields::text(place, "country")});
    posting.remote = fields::flag(place, "remote");
    posting.hybrid = fields::flag(place, "hybrid");
    posting.employment_type = fields::optional_text(fields::at(job, "typeOfEmployment"), "label");
    posting.experience_label = fields::optional_text(fields::at(job, "experienceLevel"), "id");
    if (auto department = fields::optional_text(fields::at(job, "department"), "label")) {
      posting.tags.push_back(*department);
    }
    posting.posted_date = fields::timestamp(fields::at(job, "releasedDate"));
    posting.url = "https://jobs.smartrecruiters.com/" + request.token + "/" + id;
    fields::finish_posting(posting, request);
    page.postings.push_back(std::move(posting));
  }
  const auto& total = fields::at(answer, "totalFound");
  if (total.is_number_unsigned()) page.total = total.get<std::size_t>();
  page.more = fields::list(answer, "content").size() >= page_size;
  return page;
}

}  // namespace

const AtsAdapter smartrecruiters_adapter{smartrecruiters_call, smartrecruiters_parse};

}  // namespace korvane::server
