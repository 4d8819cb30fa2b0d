// Workable apply API: POST /api/v3/accounts/{account}/jobs with a search body gives
// { total, results, nextPage }; the next page is asked with the nextPage token.
#include "jobs/sources/ats_adapter.hpp"
#include "jobs/sources/posting_fields.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
namespace fields = posting_fields;

std::optional<PageCall> workable_call(const SourceRequest& request, int index,
                                      const BoardPage* previous) {
  json body{{"query", ""},
            {"location", json::array()},
            {"department", json::array()},
            {"worktype", json::array()},
            {"remote", json::array()}};
  if (index > 0) {
    if (previous == nullptr || !previous->next) return std::nullopt;
    body["token"] = *previous->next;
  }
  return PageCall{request.url, body.dump()};
}

Result<BoardPage> workable_parse(const json& answer, const SourceRequest& request) {
  if (!fields::at(answer, "results").is_array()) {
    return fail(Status::invalid("the answer has no results list"));
  }
  BoardPage page;
  for (const auto& job : fields::list(answer, "results")) {
    const auto shortcode = fields::text(job, "shortcode");
    const auto id = shortcode.empty() ? fields::text(job, "id") : shortcode;
    auto title = fields::text(job, "title");
    if (id.empty() || title.empty()) continue;
    auto posting = fields::start_posting(request, id, std::move(title));
    const auto& place = fields::at(job, "location");
    posting.location =
        fields::join_place({fields::text(place, "city"), fields::text(place, "region"),
                            fields::text(place, "country")});
    posting.remote = fields::flag(job, "remote");
    const auto workplace = fields::text(job, "workplace");
    if (workplace == "hybrid") posting.hybrid = true;
    if (workplace == "remote") posting.remote = true;
    posting.employment_type = fields::optional_text(job, "type");
    posting.posted_date = fields::timestamp(fields::at(job, "published"));
    posting.url = "https://apply.workable.com/" + request.token + "/j/" + id + "/";
    for (const auto& department : fields::list(job, "department")) {
      if (department.is_string()) posting.tags.push_back(department.get<std::string>());
    }
    fields::finish_posting(posting, request);
    page.postings.push_back(std::move(posting));
  }
  if (auto next = fields::optional_text(answer, "nextPage")) page.next = *next;
  const auto& total = fields::at(answer, "total");
  if (total.is_number_unsigned()) page.total = total.get<std::size_t>();
  page.more = page.next.has_value();
  return page;
}

}  // namespace

const AtsAdapter workable_adapter{workable_call, workable_parse};

}  // namespace korvane::server
