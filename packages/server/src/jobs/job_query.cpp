#include "jobs/job_query.hpp"

#include <array>
#include <charconv>
#include <string_view>

#include "core/text.hpp"
#include "jobs/job_vocabulary.hpp"

namespace korvane::server {
namespace {

template <std::size_t N>
Result<std::optional<std::string>> one_of(std::string_view name, const std::string& value,
                                          const std::array<std::string_view, N>& values) {
  if (value == "all") return std::nullopt;
  for (auto allowed : values) {
    if (allowed == value) return std::string(value);
  }
  std::string rule;
  for (auto allowed : values) rule += (rule.empty() ? "" : ", ") + std::string(allowed);
  return fail(Status::invalid(std::string(name) + " must be all or one of " + rule));
}

Result<std::int64_t> whole_number(std::string_view name, std::string_view value, std::int64_t min,
                                  std::int64_t max) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < min || number > max) {
    return fail(Status::invalid(std::string(name) + " must be a whole number from " +
                                std::to_string(min) + " to " + std::to_string(max)));
  }
  return number;
}

std::optional<std::string> lowered_text(const std::string& value) {
  if (trim(value).empty()) return std::nullopt;
  return to_lower(value);
}

}  // namespace

Result<JobQuery> parse_job_query(const std::vector<std::pair<std::string, std::string>>& query) {
  JobQuery out;
  for (const auto& [name, value] : query) {
    Outcome checked;
    const auto take = [&](std::optional<std::string>& field, auto result) {
      if (!result) {
        checked = fail(result.error());
      } else {
        field = *result;
      }
    };
    if (name == "search" || name == "q") {
      out.search = lowered_text(value);
    } else if (name == "location") {
      out.location = lowered_text(value);
    } else if (name == "source") {
      out.source = trim(value).empty() ? std::nullopt : std::optional(trim(value));
    } else if (name == "remote") {
      if (value == "true" || value == "1") {
        out.remote = true;
      } else if (value == "false" || value == "0") {
        out.remote = false;
      } else if (!value.empty()) {
        return fail(Status::invalid("remote must be true or false"));
      }
    } else if (name == "experienceLevel") {
      take(out.experience_level, one_of(name, value, experience_levels));
    } else if (name == "studioType") {
      take(out.studio_type, one_of(name, value, job_studio_types));
    } else if (name == "platform") {
      take(out.platform, one_of(name, value, job_platforms));
    } else if (name == "genre") {
      take(out.genre, one_of(name, value, job_genres));
    } else if (name == "limit") {
      auto limit = whole_number(name, value, 1, 100000);
      if (!limit) return fail(limit.error());
      out.limit = *limit;
    } else if (name == "offset") {
      auto offset = whole_number(name, value, 0, 10000000);
      if (!offset) return fail(offset.error());
      out.offset = *offset;
    }
    if (!checked) return fail(checked.error());
  }
  return out;
}

}  // namespace korvane::server
