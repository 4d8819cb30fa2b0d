#include "ai/json_reply.hpp"

#include "core/json_text.hpp"

namespace korvane::server {
namespace {

std::optional<nlohmann::json> object_of(std::string_view text) {
  auto parsed = parse_json_or_discarded(text);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace

std::optional<nlohmann::json> json_object_in_reply(std::string_view reply) {
  if (auto whole = object_of(reply)) return whole;
  if (const auto fence = reply.find("```"); fence != std::string_view::npos) {
    const auto body = reply.find('\n', fence);
    const auto end = body == std::string_view::npos ? body : reply.find("```", body);
    if (end != std::string_view::npos) {
      if (auto fenced = object_of(reply.substr(body + 1, end - body - 1))) return fenced;
    }
  }
  const auto open = reply.find('{');
  const auto close = reply.rfind('}');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  return object_of(reply.substr(open, close - open + 1));
}

}  // namespace korvane::server
