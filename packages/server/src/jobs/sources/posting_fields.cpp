#include "jobs/sources/posting_fields.hpp"

#include <cmath>

#include "core/clock.hpp"
#include "core/text.hpp"
#include "jobs/job_record.hpp"

namespace korvane::server::posting_fields {

using nlohmann::json;

const json& at(const json& object, std::string_view key) {
  static const json null_value;
  if (!object.is_object()) return null_value;
  const auto found = object.find(key);
  return found == object.end() ? null_value : *found;
}

std::string text(const json& object, std::string_view key) {
  const auto& value = at(object, key);
  if (value.is_string()) return trim(value.get<std::string>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return {};
}

std::optional<std::string> optional_text(const json& object, std::string_view key) {
  auto value = text(object, key);
  if (value.empty()) return std::nullopt;
  return value;
}

std::optional<bool> flag(const json& object, std::string_view key) {
  const auto& value = at(object, key);
  if (!value.is_boolean()) return std::nullopt;
  return value.get<bool>();
}

std::optional<std::string> timestamp(const json& value) {
  if (value.is_number()) {
    const double millis = value.get<double>();
    if (!std::isfinite(millis) || millis <= 0) return std::nullopt;
    return iso8601(SystemTime(std::chrono::duration_cast<SystemTime::duration>(
        std::chrono::milliseconds(static_cast<std::int64_t>(millis)))));
  }
  if (!value.is_string()) return std::nullopt;
  auto parsed = parse_timestamp(trim(value.get<std::string>()));
  if (!parsed) return std::nullopt;
  return iso8601(*parsed);
}

std::string join_place(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto& part : parts) {
    if (trim(part).empty()) continue;
    if (out.find(trim(part)) != std::string::npos) continue;
    if (!out.empty()) out += ", ";
    out += trim(part);
  }
  return out;
}

std::string with_query(const std::string& url, std::string_view parameter) {
  return url + (url.find('?') == std::string::npos ? "?" : "&") + std::string(parameter);
}

std::string origin_of(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  return std::string(url.substr(0, url.find('/', scheme + 3)));
}

JobPosting start_posting(const SourceRequest& request, std::string_view external_id,
                         std::string title) {
  JobPosting posting;
  posting.id = make_job_id(request.type, request.token, external_id);
  posting.source = request.type;
  posting.title = std::move(title);
  posting.company = request.company;
  return posting;
}

void finish_posting(JobPosting& posting, const SourceRequest& request) {
  if (trim(posting.company).empty()) posting.company = request.unknown_company;
  if (trim(posting.location).empty()) posting.location = request.unknown_location;
  // The page links to these: a javascript: or data: link from a board must never reach it.
  for (auto* link : {&posting.url, &posting.application_url}) {
    if (*link && !is_web_url(**link)) link->reset();
  }
}

const json& list(const json& object, std::string_view key) {
  static const json empty = json::array();
  const auto& value = at(object, key);
  return value.is_array() ? value : empty;
}

}  // namespace korvane::server::posting_fields
