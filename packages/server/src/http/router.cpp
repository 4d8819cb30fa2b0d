#include "http/router.hpp"

#include <algorithm>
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

// Matches one pattern; returns the parameters and a specificity key (true per static
// segment) used to prefer static routes, or nothing.
std::optional<std::pair<std::vector<std::pair<std::string, std::string>>, std::vector<bool>>>
match_pattern(std::string_view pattern, const std::vector<std::string_view>& segments) {
  const auto parts = split_path(pattern);
  if (parts.size() != segments.size()) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> params;
  std::vector<bool> specificity;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (is_parameter(parts[i])) {
      if (segments[i].empty()) return std::nullopt;
      auto value = percent_decode(segments[i], false);
      if (!value) return std::nullopt;
      params.emplace_back(std::string(parts[i].substr(1, parts[i].size() - 2)), std::move(*value));
      specificity.push_back(false);
    } else if (parts[i] == segments[i]) {
      specificity.push_back(true);
    } else {
      return std::nullopt;
    }
  }
  return std::pair{std::move(params), std::move(specificity)};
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

void Router::add(Route route) {
  for (const auto& existing : routes_) {
    if (existing.method == route.method && existing.pattern == route.pattern) {
      throw std::logic_error("route registered twice: " + route.pattern);
    }
  }
  routes_.push_back(std::move(route));
}

RouteMatch Router::match(Method method, std::string_view path) const {
  const auto segments = split_path(path);
  RouteMatch best;
  std::vector<bool> best_specificity;
  for (const auto& route : routes_) {
    auto matched = match_pattern(route.pattern, segments);
    if (!matched) continue;
    if (route.method != method) {
      if (std::ranges::find(best.allowed, route.method) == best.allowed.end()) {
        best.allowed.push_back(route.method);
      }
      continue;
    }
    auto& [params, specificity] = *matched;
    if (best.route == nullptr || specificity > best_specificity) {
      best.route = &route;
      best.params = std::move(params);
      best_specificity = std::move(specificity);
    }
  }
  return best;
}

}  // namespace korvane::server
