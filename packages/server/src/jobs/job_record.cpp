#include "jobs/job_record.hpp"

#include "core/crypto.hpp"
#include "core/text.hpp"

namespace korvane::server {

using nlohmann::json;

std::string content_hash_of(std::string_view title, std::string_view company,
                            std::string_view location, std::string_view description) {
  std::string canonical;
  for (auto part : {title, company, location, description}) {
    canonical += to_lower(collapse_spaces(part));
    canonical += '\x1f';
  }
  return sha256_hex(canonical);
}

std::string make_job_id(std::string_view source, std::string_view board,
                        std::string_view external_id) {
  std::string id = slugify(source) + "-" + slugify(board) + "-" + slugify(external_id);
  if (id.size() <= 96) return id;
  return slugify(source) + "-" +
         sha256_hex(std::string(source) + "/" + std::string(board) + "/" + std::string(external_id))
             .substr(0, 24);
}

StoredJob stored_job(const JobPosting& posting, const JobTraits& traits) {
  StoredJob job;
  job.id = posting.id;
  job.title = posting.title;
  job.company = posting.company;
  job.location = posting.location;
  job.remote = traits.remote;
  job.job_type = traits.job_type;
  job.experience_level = traits.experience_level;
  job.studio_type = traits.studio_type;
  job.source = posting.source;
  job.url = posting.url;
  job.posted_date = posting.posted_date;
  job.content_hash =
      content_hash_of(posting.title, posting.company, posting.location, posting.description);
  json tags = posting.tags;
  for (const auto& role : traits.roles) {
    if (std::find(tags.begin(), tags.end(), role) == tags.end()) tags.push_back(role);
  }
  job.data = {{"description", posting.description},  {"requirements", traits.requirements},
              {"technologies", traits.technologies}, {"tags", std::move(tags)},
              {"platforms", traits.platforms},       {"gameGenres", traits.genres}};
  if (traits.hybrid) job.data["hybrid"] = *traits.hybrid;
  if (posting.salary) job.data["salary"] = *posting.salary;
  if (posting.application_url) job.data["applicationUrl"] = *posting.application_url;
  return job;
}

}  // namespace korvane::server
