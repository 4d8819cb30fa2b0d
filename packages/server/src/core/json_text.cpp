#include "core/json_text.hpp"

#include <string>

namespace korvane::server {
namespace {

// Counts brackets outside strings; stops as soon as the limit is passed.
bool nests_too_deeply(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > json_depth_limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

Result<nlohmann::json> parse_json(std::string_view text, std::string_view what) {
  if (nests_too_deeply(text)) {
    return fail(Status::invalid(std::string(what) + " nests deeper than " +
                                std::to_string(json_depth_limit) + " levels"));
  }
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return fail(Status::invalid(std::string(what) + " is not valid JSON"));
  return parsed;
}

nlohmann::json parse_json_or_discarded(std::string_view text) {
  auto parsed = parse_json(text, "");
  return parsed ? std::move(*parsed) : nlohmann::json(nlohmann::json::value_t::discarded);
}

std::string compact_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace korvane::server
