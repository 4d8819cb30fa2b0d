// Greenhouse job board API: GET /v1/boards/{board}/jobs?content=true gives { jobs, meta }.
#include "jobs/html_text.hpp"
#include "jobs/sources/ats_adapter.hpp"
#include "jobs/sources/posting_fields.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
namespace fields = posting_fields;

std::optional<PageCall> greenhouse_call(const SourceRequest& request, int index, const BoardPage*) {
  if (index == 0) return PageCall{request.url, std::nullopt};
  return PageCall{fields::with_query(request.url, "page=" + std::to_string(index + 1)),
                  std::nullopt};
}

Result<BoardPage> greenhouse_parse(const json& answer, const SourceRequest& request) {
  if (!fields::at(answer, "jobs").is_array()) {
    return fail(Status::invalid("the answer has no jobs list"));
  }
  BoardPage page;
  for (const auto& job : fields::list(answer, "jobs")) {
    const auto id = fields::text(job, "id");
    auto title = fields::text(job, "title");
    if (id.empty() || title.empty()) continue;
    auto posting = fields::start_posting(request, id, std::move(title));
    posting.location = fields::text(fields::at(job, "location"), "name");
    posting.description = html_to_text(fields::text(job, "content"));
    posting.url = fields::optional_text(job, "absolute_url");
    posting.posted_date = fields::timestamp(fields::at(job, "first_published"));
    if (!posting.posted_date)
      posting.posted_date = fields::timestamp(fields::at(job, "updated_at"));
    for (const auto& department : fields::list(job, "departments")) {
      if (auto name = fields::optional_text(department, "name")) posting.tags.push_back(*name);
    }
    fields::finish_posting(posting, request);
    page.postings.push_back(std::move(posting));
  }
  const auto& total = fields::at(fields::at(answer, "meta"), "total");
  if (total.is_number_unsigned()) page.total = total.get<std::size_t>();
  // The board pages only when it says how many jobs there are.
  page.more = page.total.has_value();
  return page;
}

}  // namespace

const AtsAdapter greenhouse_adapter{greenhouse_call, greenhouse_parse};

}  // namespace korvane::server
