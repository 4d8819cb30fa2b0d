#include "http/api.hpp"

#include <exception>
#include <string>

#include "core/log.hpp"
#include "http/status_response.hpp"

namespace korvane::server {
namespace {

constexpr std::string_view allowed_methods = "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS";
constexpr std::string_view allowed_headers =
    "Authorization, Content-Type, Accept, If-None-Match";

std::string join_methods(const std::vector<Method>& methods) {
  std::string out;
  for (auto method : methods) {
    if (!out.empty()) out += ", ";
    out += method_name(method);
  }
  return out;
}

HttpResponse unauthorized() {
  return status_response(Status::unauthorized("A valid API key is required"));
}

}  // namespace

std::optional<HttpResponse> Api::refuse_host_or_origin(const HttpRequest& request) const {
  if (!origins_.host_allowed(request.header("host"))) {
    return error_response(403, "This server only answers requests addressed to its own host");
  }
  if (auto origin = request.header("origin"); origin && !origins_.origin_allowed(*origin)) {
    return error_response(403, "Requests from this origin are not allowed");
  }
  return std::nullopt;
}

HttpResponse Api::handle(const HttpRequest& request) const {
  if (auto refused = refuse_host_or_origin(request)) return *refused;
  return finish(request, request.method == Method::options &&
                                 request.header("access-control-request-method")
                             ? preflight(request)
                             : dispatch(request));
}

Admission Api::admit(const HttpRequest& head) const {
  if (auto refused = refuse_host_or_origin(head)) return {.refusal = std::move(refused)};
  const Method lookup = head.method == Method::head ? Method::get : head.method;
  auto match = router_.match(lookup, head.path);
  if (match.route == nullptr || head.method == Method::options) {
    return {.body_limit = unauthenticated_body_limit};
  }
  const Route& route = *match.route;
  const bool authenticated = !auth_.key_required() || auth_.accepts_request(head);
  if (route_needs_key(route) && !authenticated) {
    return {.refusal = finish(head, unauthorized())};
  }
  return {.body_limit = authenticated ? route.body_limit
                                      : std::min(route.body_limit, unauthenticated_body_limit),
          .route = std::move(match)};
}

HttpResponse Api::answer(const HttpRequest& request, RouteMatch route) const {
  return finish(request, run_handler(request, std::move(route)));
}

HttpResponse Api::preflight(const HttpRequest& request) const {
  HttpResponse response = no_content();
  response.set_header("Access-Control-Allow-Methods", std::string(allowed_methods));
  response.set_header("Access-Control-Allow-Headers", std::string(allowed_headers));
  response.set_header("Access-Control-Max-Age", "600");
  if (request.header("access-control-request-private-network") == "true") {
    response.set_header("Access-Control-Allow-Private-Network", "true");
  }
  return response;
}

HttpResponse Api::finish(const HttpRequest& request, HttpResponse response) const {
  // Answers can carry keys and personal data: never keep them in a cache, unless the handler
  // chose a policy itself (kept answers of public data, revalidated by tag).
  if (!response.header("Cache-Control")) response.set_header("Cache-Control", "no-store");
  const auto vary = response.header("Vary");
  response.set_header("Vary", vary ? std::string(*vary) + ", Origin" : std::string("Origin"));
  const auto origin = request.header("origin");
  if (!origin || !origins_.is_cors_origin(*origin)) return response;
  response.set_header("Access-Control-Allow-Origin", std::string(*origin));
  response.set_header("Access-Control-Allow-Credentials", "true");
  response.set_header("Access-Control-Expose-Headers", "Content-Disposition, ETag");
  return response;
}

bool Api::route_needs_key(const Route& route) const {
  switch (route.access) {
    case Access::open:
      return false;
    case Access::key_required:
      return auth_.key_required();
    case Access::open_until_first_key:
      return auth_.key_required() && auth_.was_set_up();
  }
  return true;
}

std::optional<HttpResponse> Api::kept_answer(const HttpRequest& request,
                                             const RouteMatch& route) const {
  if (!route.route->kept_answer) return std::nullopt;
  std::optional<HttpResponse> response;
  try {
    response = route.route->kept_answer(RequestContext(request, route.params));
  } catch (...) {
    return std::nullopt;  // the handler runs and reports the failure
  }
  if (!response) return std::nullopt;
  response->omit_body = request.method == Method::head;
  return finish(request, std::move(*response));
}

std::variant<RouteMatch, HttpResponse> Api::route_for(const HttpRequest& request) const {
  const Method lookup = request.method == Method::head ? Method::get : request.method;
  auto match = router_.match(lookup, request.path);
  if (match.route == nullptr) {
    if (request.method == Method::options && !match.allowed.empty()) {
      HttpResponse response = no_content();
      response.set_header("Allow", join_methods(match.allowed) + ", OPTIONS");
      return response;
    }
    if (!match.allowed.empty()) {
      auto response = status_response(Status::method_not_allowed(
          std::string(method_name(request.method)) + " is not allowed on " + request.path));
      response.set_header("Allow", join_methods(match.allowed));
      return response;
    }
    return status_response(Status::not_found("No API route " + request.path));
  }
  const Route& route = *match.route;
  if (route_needs_key(route) && !auth_.accepts_request(request)) {
    return unauthorized();
  }
  if (request.body.size() > route.body_limit) {
    return status_response(Status::too_large("The request body is too large"));
  }
  return match;
}

HttpResponse Api::dispatch(const HttpRequest& request) const {
  auto routed = route_for(request);
  if (auto* refused = std::get_if<HttpResponse>(&routed)) return std::move(*refused);
  return run_handler(request, std::get<RouteMatch>(std::move(routed)));
}

HttpResponse Api::run_handler(const HttpRequest& request, RouteMatch route) const {
  HttpResponse response;
  try {
    auto result = route.route->handler(RequestContext(request, std::move(route.params)));
    response = result ? std::move(*result) : status_response(result.error());
  } catch (const std::exception& error) {
    response = status_response(Status::io_error(std::string("handler failed: ") + error.what()));
  } catch (...) {
    response = status_response(Status::io_error("handler failed"));
  }
  response.omit_body = request.method == Method::head;
  return response;
}

std::optional<HttpResponse> Api::refuse_socket(const HttpRequest& request) const {
  if (auto refused = refuse_host_or_origin(request)) return refused;
  if (auth_.key_required() && !auth_.accepts_socket(request)) return unauthorized();
  return std::nullopt;
}

}  // namespace korvane::server
