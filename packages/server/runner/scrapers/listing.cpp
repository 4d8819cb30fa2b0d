/*
 * Writes a listing as JSON and fills its gaps from another listing.
 */
#include "scrapers/listing.hpp"

namespace korvane::runner {

nlohmann::json Listing::to_json() const {
  // These six members are written even when empty; the ones added below appear only when known, so
  // readers must expect them to be missing.
  nlohmann::json out{{"title", title},
                     {"company", company},
                     {"location", location},
                     {"description", description},
                     {"url", url},
                     {"tags", tags}};
  if (!application_url.empty()) out["applicationUrl"] = application_url;
  if (!posted_date.empty()) out["postedDate"] = posted_date;
  // This tests whether a value is set, so a known false is still written.
  if (remote) out["remote"] = *remote;
  if (!employment_type.empty()) out["employmentType"] = employment_type;
  if (!salary.is_null()) out["salary"] = salary;
  if (!external_id.empty()) out["externalId"] = external_id;
  return out;
}

void Listing::complete_from(const Listing& other) {
  const auto fill = [](std::string& mine, const std::string& theirs) {
    // A value already present is never replaced.
    if (mine.empty()) mine = theirs;
  };
  fill(title, other.title);
  fill(company, other.company);
  fill(location, other.location);
  // The longer description wins, even over one already set; at equal length the own text stays.
  if (description.size() < other.description.size()) description = other.description;
  fill(url, other.url);
  fill(application_url, other.application_url);
  fill(posted_date, other.posted_date);
  // A remote flag already set to false counts as known and is kept.
  if (!remote) remote = other.remote;
  fill(employment_type, other.employment_type);
  if (salary.is_null()) salary = other.salary;
  if (tags.empty()) tags = other.tags;
  fill(external_id, other.external_id);
}

}  // namespace korvane::runner
