#include "jobs/job_record.hpp"

#include <array>
#include <cmath>

#include "core/crypto.hpp"
#include "core/text.hpp"
#include "storage/database.hpp"

namespace korvane::server {

using nlohmann::json;

namespace {

struct Member {
  const char* name;
  enum Kind { text, flag, whole_number, raw_json } kind;
};

// The columns after data, in the order of job_record_columns.
constexpr std::array<Member, 19> column_members{{
    {"id", Member::text},
    {"title", Member::text},
    {"company", Member::text},
    {"location", Member::text},
    {"remote", Member::flag},
    {"type", Member::text},
    {"experienceLevel", Member::text},
    {"studioType", Member::text},
    {"studioId", Member::text},
    {"source", Member::text},
    {"url", Member::text},
    {"contentHash", Member::text},
    {"postedDate", Member::text},
    {"createdAt", Member::text},
    {"updatedAt", Member::text},
    {"matchScore", Member::whole_number},
    {"breakdown", Member::raw_json},
    {"matchSummary", Member::text},
    {"archivedAt", Member::text},
}};
static_assert(column_members.size() + 1 == job_record_column_count);

}  // namespace

void append_job_record(std::string& out, const Statement& row, int first) {
  // data is a JSON object (the table checks it is JSON; the server only writes objects).
  std::string_view data = row.text_view(first);
  const auto start = data.find_first_not_of(" \t\r\n");
  data = start == std::string_view::npos
             ? std::string_view()
             : data.substr(start, data.find_last_not_of(" \t\r\n") - start + 1);
  const bool has_members = data.size() > 2 && data.front() == '{' && data.back() == '}' &&
                           data.find_first_not_of(" \t\r\n", 1) != data.size() - 1;
  if (has_members) {
    out.append(data.substr(0, data.size() - 1));
  } else {
    out += '{';
  }
  bool first_member = !has_members;
  for (std::size_t i = 0; i < column_members.size(); ++i) {
    const int column = first + 1 + static_cast<int>(i);
    if (row.is_null(column)) continue;
    out += first_member ? "\"" : ",\"";
    first_member = false;
    out += column_members[i].name;
    out += "\":";
    switch (column_members[i].kind) {
      case Member::text:
        append_json_string(out, row.text_view(column));
        break;
      case Member::flag:
        out += row.integer(column) != 0 ? "true" : "false";
        break;
      case Member::whole_number:
        out += std::to_string(std::llround(row.real(column)));
        break;
      case Member::raw_json:
        out += row.text_view(column);
        break;
    }
  }
  out += '}';
}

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
