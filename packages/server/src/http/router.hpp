#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/status.hpp"
#include "http/http_types.hpp"

namespace korvane::server {

// What the API document says about one query parameter.
struct ParameterDoc {
  std::string name;
  std::string description;
  bool required = false;
  nlohmann::json example;  // null when there is none
  std::string type = "string";
};

// The documentation half of a route; the OpenAPI document is generated from these.
struct RouteDoc {
  std::string tag;
  std::string summary;
  std::string operation_id;
  std::string description;
  std::vector<ParameterDoc> query;
  std::optional<nlohmann::json> body_example;  // a JSON body is accepted when set
  bool body_required = false;
};

// open_until_first_key serves first-run setup: the wizard tests the local AI provider before
// the workspace's first key is minted; once a key exists the route needs it like any other.
enum class Access { open, key_required, open_until_first_key };

inline constexpr std::size_t default_body_limit = 1024 * 1024;

class RequestContext {
 public:
  RequestContext(const HttpRequest& request,
                 std::vector<std::pair<std::string, std::string>> params)
      : request_(request), params_(std::move(params)) {}

  const HttpRequest& request() const { return request_; }
  // A path parameter by name ({id} in the pattern); empty when the pattern has none.
  std::string_view param(std::string_view name) const;
  std::optional<std::string> query(std::string_view name) const {
    return request_.query_value(name);
  }
  // The body as a JSON object: an empty body reads as {}, anything else must be an object.
  Result<nlohmann::json> object_body() const;
  // The body as any JSON value; an empty body is refused.
  Result<nlohmann::json> json_body() const;

 private:
  const HttpRequest& request_;
  std::vector<std::pair<std::string, std::string>> params_;
};

using Handler = std::function<Result<HttpResponse>(const RequestContext&)>;

struct Route {
  Method method = Method::get;
  std::string pattern;  // /api/jobs/{id}
  Access access = Access::key_required;
  RouteDoc doc;
  Handler handler;
  std::size_t body_limit = default_body_limit;
};

struct RouteMatch {
  const Route* route = nullptr;  // null when nothing matched
  std::vector<std::pair<std::string, std::string>> params;
  std::vector<Method> allowed;  // when the path exists with other methods
};

// Maps METHOD /path/{param} to handlers. Static segments win over parameters, so
// /api/studios/analytics is never taken for /api/studios/{id}.
class Router {
 public:
  void add(Route route);
  RouteMatch match(Method method, std::string_view path) const;
  const std::vector<Route>& routes() const { return routes_; }

 private:
  std::vector<Route> routes_;
};

}  // namespace korvane::server
