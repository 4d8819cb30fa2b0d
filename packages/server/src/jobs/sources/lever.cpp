// Lever postings API: GET /v0/postings/{company}?mode=json&skip=…&limit=… gives a list.
#include <algorithm>

#include "core/text.hpp"
#include "jobs/html_text.hpp"
#include "jobs/sources/ats_adapter.hpp"
#include "jobs/sources/posting_fields.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
namespace fields = posting_fields;

// Postings asked for per page; how many pages is the leverMaxPages setting.
constexpr std::size_t page_size = 100;

std::optional<PageCall> lever_call(const SourceRequest& request, int index, const BoardPage*) {
  return PageCall{fields::with_query(request.url, "skip=" + std::to_string(index * page_size) +
                                                      "&limit=" + std::to_string(page_size)),
                  std::nullopt};
}

bool lists_requirements(std::string_view heading) {
  const auto lowered = to_lower(heading);
  for (std::string_view word : {"requirement", "qualification", "what you", "must have", "you have",
                                "you bring", "about you"}) {
    if (lowered.find(word) != std::string::npos) return true;
  }
  return false;
}

// Lever writes lists as HTML <li> items; the bullets become requirement lines.
std::vector<std::string> bullet_lines(const std::string& html) {
  std::vector<std::string> lines;
  const auto text = html_to_text(html);
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = std::min(text.find('\n', start), text.size());
    auto line = trim(std::string_view(text).substr(start, end - start));
    if (line.starts_with("• ")) line = trim(line.substr(std::string_view("• ").size()));
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::optional<json> lever_salary(const json& range) {
  const auto& min = fields::at(range, "min");
  const auto& max = fields::at(range, "max");
  if (!min.is_number() || !max.is_number()) return std::nullopt;
  json salary{{"min", min}, {"max", max}};
  if (auto currency = fields::optional_text(range, "currency")) salary["currency"] = *currency;
  const auto interval = fields::text(range, "interval");
  if (interval.find("year") != std::string::npos) salary["frequency"] = "yearly";
  if (interval.find("month") != std::string::npos) salary["frequency"] = "monthly";
  if (interval.find("hour") != std::string::npos) salary["frequency"] = "hourly";
  return salary;
}

Result<BoardPage> lever_parse(const json& answer, const SourceRequest& request) {
  if (!answer.is_array()) return fail(Status::invalid("the answer is not a list of postings"));
  BoardPage page;
  for (const auto& job : answer) {
    const auto id = fields::text(job, "id");
    auto title = fields::text(job, "text");
    if (id.empty() || title.empty()) continue;
    auto posting = fields::start_posting(request, id, std::move(title));
    const auto& categories = fields::at(job, "categories");
    posting.location = fields::text(categories, "location");
    for (const char* key : {"team", "department"}) {
      if (auto tag = fields::optional_text(categories, key)) posting.tags.push_back(*tag);
    }
    posting.employment_type = fields::optional_text(categories, "commitment");
    std::string description = fields::text(job, "descriptionPlain");
    if (description.empty()) description = html_to_text(fields::text(job, "description"));
    for (const auto& section : fields::list(job, "lists")) {
      const auto heading = fields::text(section, "text");
      const auto items = bullet_lines(fields::text(section, "content"));
      description += "\n\n" + heading;
      for (const auto& item : items) description += "\n• " + item;
      if (lists_requirements(heading)) {
        posting.requirements.insert(posting.requirements.end(), items.begin(), items.end());
      }
    }
    if (auto more = fields::optional_text(job, "additionalPlain")) description += "\n\n" + *more;
    posting.description = trim(description);
    posting.url = fields::optional_text(job, "hostedUrl");
    posting.application_url = fields::optional_text(job, "applyUrl");
    posting.posted_date = fields::timestamp(fields::at(job, "createdAt"));
    const auto workplace = to_lower(fields::text(job, "workplaceType"));
    if (workplace == "remote") posting.remote = true;
    if (workplace == "hybrid") posting.hybrid = true;
    posting.salary = lever_salary(fields::at(job, "salaryRange"));
    fields::finish_posting(posting, request);
    page.postings.push_back(std::move(posting));
  }
  page.more = answer.size() >= page_size;
  return page;
}

}  // namespace

const AtsAdapter lever_adapter{lever_call, lever_parse};

}  // namespace korvane::server
