#include "http/router.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "core/json_text.hpp"

namespace korvane::server {
namespace {

std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 1;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto end = slash == std::string_view::npos ? path.size() : slash;
    segments.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (!segments.empty() && segments.back().empty() && segments.size() > 1) segments.pop_back();
  return segments;
}

bool is_parameter(std::string_view segment) {
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

// One bit per segment, the first segment the highest: among patterns of the same length, the
// one whose first differing segment is static holds the larger key.
constexpr std::size_t most_segments = 64;

std::uint64_t static_segment_bit(std::size_t index) {
  return std::uint64_t{1} << (most_segments - 1 - index);
}

}  // namespace

std::string_view RequestContext::param(std::string_view name) const {
  for (const auto& [key, value] : params_) {
    if (key == name) return value;
  }
  return {};
}

Result<nlohmann::json> RequestContext::json_body() const {
  if (request_.body.empty()) return fail(Status::invalid("A JSON request body is required"));
  return parse_json(request_.body, "The request body");
}

Result<nlohmann::json> RequestContext::object_body() const {
  if (request_.body.find_first_not_of(" \t\r\n") == std::string::npos) {
    return nlohmann::json::object();
  }
  auto parsed = json_body();
  if (!parsed) return parsed;
  if (!parsed->is_object()) return fail(Status::invalid("The request body must be a JSON object"));
  return parsed;
}

RouteDoc RouteDoc::accepts(nlohmann::json schema, nlohmann::json example, bool required) && {
  body_schema = std::move(schema);
  body_example = std::move(example);
  body_required = required;
  return std::move(*this);
}

RouteDoc RouteDoc::takes_no_body() && {
  no_body = true;
  return std::move(*this);
}

RouteDoc RouteDoc::answers(nlohmann::json schema, std::string description) && {
  answer = AnswerDoc{.schema = std::move(schema), .description = std::move(description)};
  return std::move(*this);
}

RouteDoc RouteDoc::answers(AnswerDoc documented_answer) && {
  answer = std::move(documented_answer);
  return std::move(*this);
}

RouteDoc RouteDoc::answers_nothing(std::string description) && {
  answer = AnswerDoc{.status = 204, .media_type = {}, .description = std::move(description)};
  return std::move(*this);
}

RouteDoc RouteDoc::with_query(std::vector<ParameterDoc> parameters) && {
  query = std::move(parameters);
  return std::move(*this);
}

RouteDoc RouteDoc::fails(int status, std::string when) && {
  failures.emplace_back(status, std::move(when));
  return std::move(*this);
}

void Router::add_schema(std::string name, nlohmann::json schema) {
  if (!schemas_.emplace(name, std::move(schema)).second) {
    throw std::logic_error("schema registered twice: " + name);
  }
}

void Router::drop_docs() {
  for (auto& route : routes_) route.doc = RouteDoc{};
  schemas_.clear();
}

void Router::add(Route route) {
  for (const auto& existing : routes_) {
    if (existing.method == route.method && existing.pattern == route.pattern) {
      throw std::logic_error("route registered twice: " + route.pattern);
    }
  }
  std::vector<Segment> segments;
  for (auto part : split_path(route.pattern)) {
    if (is_parameter(part)) {
      segments.push_back({std::string(part.substr(1, part.size() - 2)), true});
    } else {
      segments.push_back({std::string(part), false});
    }
  }
  if (segments.size() > most_segments) {
    throw std::logic_error("route pattern has too many segments: " + route.pattern);
  }
  patterns_.push_back(std::move(segments));
  routes_.push_back(std::move(route));
}

RouteMatch Router::match(Method method, std::string_view path) const {
  const auto segments = split_path(path);
  RouteMatch best;
  std::uint64_t best_specificity = 0;
  for (std::size_t index = 0; index < routes_.size(); ++index) {
    const auto& pattern = patterns_[index];
    if (pattern.size() != segments.size()) continue;
    // Static segments first: they rule out almost every route without decoding anything.
    std::uint64_t specificity = 0;
    bool matched = true;
    for (std::size_t i = 0; i < pattern.size() && matched; ++i) {
      if (pattern[i].parameter) {
        matched = !segments[i].empty();
      } else {
        matched = pattern[i].text == segments[i];
        specificity |= static_segment_bit(i);
      }
    }
    if (!matched) continue;
    std::vector<std::pair<std::string, std::string>> params;
    for (std::size_t i = 0; i < pattern.size() && matched; ++i) {
      if (!pattern[i].parameter) continue;
      auto value = percent_decode(segments[i], false);
      matched = value.has_value();
      if (matched) params.emplace_back(pattern[i].text, std::move(*value));
    }
    if (!matched) continue;
    const auto& route = routes_[index];
    if (route.method != method) {
      if (std::ranges::find(best.allowed, route.method) == best.allowed.end()) {
        best.allowed.push_back(route.method);
      }
      continue;
    }
    if (best.route == nullptr || specificity > best_specificity) {
      best.route = &route;
      best.params = std::move(params);
      best_specificity = specificity;
    }
  }
  return best;
}

}  // namespace korvane::server
