// Recruitee careers site API: GET https://{company}.recruitee.com/api/offers gives { offers }.
#include "jobs/html_text.hpp"
#include "jobs/sources/ats_adapter.hpp"
#include "jobs/sources/posting_fields.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
namespace fields = posting_fields;

std::optional<PageCall> recruitee_call(const SourceRequest& request, int index, const BoardPage*) {
  if (index > 0) return std::nullopt;
  return PageCall{request.url, std::nullopt};
}

Result<BoardPage> recruitee_parse(const json& answer, const SourceRequest& request) {
  if (!fields::at(answer, "offers").is_array()) {
    return fail(Status::invalid("the answer has no offers list"));
  }
  BoardPage page;
  for (const auto& offer : fields::list(answer, "offers")) {
    const auto id = fields::text(offer, "id");
    auto title = fields::text(offer, "title");
    if (id.empty() || title.empty()) continue;
    auto posting = fields::start_posting(request, id, std::move(title));
    if (posting.company.empty()) posting.company = fields::text(offer, "company_name");
    posting.location = fields::text(offer, "location");
    if (posting.location.empty()) {
      posting.location =
          fields::join_place({fields::text(offer, "city"), fields::text(offer, "country")});
    }
    posting.description = html_to_text(fields::text(offer, "description"));
    if (auto requirements = fields::optional_text(offer, "requirements")) {
      posting.description += "\n\n" + html_to_text(*requirements);
    }
    posting.url = fields::optional_text(offer, "careers_url");
    posting.application_url = fields::optional_text(offer, "careers_apply_url");
    posting.posted_date = fields::timestamp(fields::at(offer, "published_at"));
    posting.remote = fields::flag(offer, "remote");
    posting.hybrid = fields::flag(offer, "hybrid");
    posting.employment_type = fields::optional_text(offer, "employment_type_code");
    if (auto department = fields::optional_text(offer, "department")) {
      posting.tags.push_back(*department);
    }
    fields::finish_posting(posting, request);
    page.postings.push_back(std::move(posting));
  }
  return page;
}

}  // namespace

const AtsAdapter recruitee_adapter{recruitee_call, recruitee_parse};

}  // namespace korvane::server
