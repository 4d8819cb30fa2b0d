#include "scrapers/portal_postings.hpp"

#include "core/crypto.hpp"
#include "core/text.hpp"
#include "jobs/job_record.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

std::string text_of(const json& object, const char* key, std::size_t max = 20000) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string()
             ? truncate_utf8(trim(found->get<std::string>()), max)
             : "";
}

}  // namespace

std::vector<JobPosting> postings_from_listings(const json& listings, const std::string& portal_id,
                                               const std::string& unknown_company,
                                               const std::string& unknown_location) {
  std::vector<JobPosting> postings;
  if (!listings.is_array()) return postings;
  for (const auto& listing : listings) {
    if (!listing.is_object()) continue;
    JobPosting posting;
    posting.title = text_of(listing, "title", 300);
    if (posting.title.empty()) continue;
    posting.source = portal_id;
    posting.company = text_of(listing, "company", 200);
    if (posting.company.empty()) posting.company = unknown_company;
    posting.location = text_of(listing, "location", 200);
    if (posting.location.empty()) posting.location = unknown_location;
    posting.description = text_of(listing, "description");
    if (auto url = text_of(listing, "url", 2000); !url.empty()) posting.url = url;
    if (auto apply = text_of(listing, "applicationUrl", 2000); !apply.empty()) {
      posting.application_url = apply;
    }
    if (auto date = text_of(listing, "postedDate", 64); !date.empty()) posting.posted_date = date;
    if (auto remote = listing.find("remote"); remote != listing.end() && remote->is_boolean()) {
      posting.remote = remote->get<bool>();
    }
    if (auto kind = text_of(listing, "employmentType", 100); !kind.empty()) {
      posting.employment_type = kind;
    }
    if (auto salary = listing.find("salary"); salary != listing.end() && salary->is_object()) {
      posting.salary = *salary;
    }
    for (const auto& tag : listing.value("tags", json::array())) {
      if (tag.is_string() && !trim(tag.get<std::string>()).empty() && posting.tags.size() < 20) {
        posting.tags.push_back(truncate_utf8(trim(tag.get<std::string>()), 100));
      }
    }
    auto external = text_of(listing, "externalId", 300);
    if (external.empty()) {
      external = sha256_hex(posting.url.value_or(posting.title + "|" + posting.company)).substr(0, 16);
    }
    posting.id = make_job_id(portal_id, "jobs", external);
    postings.push_back(std::move(posting));
  }
  return postings;
}

}  // namespace korvane::server
