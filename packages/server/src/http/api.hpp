#pragma once

#include <cstddef>
#include <optional>
#include <variant>

#include "http/http_types.hpp"
#include "http/origin_policy.hpp"
#include "http/router.hpp"

namespace korvane::server {

// What the dispatcher asks of authentication.
class RequestAuthenticator {
 public:
  virtual ~RequestAuthenticator() = default;
  virtual bool key_required() const = 0;
  // Whether a key was ever minted for this workspace (revoked ones count): first-run routes
  // stay open only before that.
  virtual bool was_set_up() const = 0;
  // A valid key as bearer credential or in the key cookie.
  virtual bool accepts_request(const HttpRequest& request) const = 0;
  // Like accepts_request, or a one-time socket ticket in the query (which it consumes).
  virtual bool accepts_socket(const HttpRequest& request) = 0;
};

// Bodies of requests that carry no valid key (first-run setup, preflights, mistakes) are never
// read past this size, whatever the route accepts once authenticated.
inline constexpr std::size_t unauthenticated_body_limit = 64 * 1024;

// What a connection needs to know once a request's header is in, before reading the body.
struct Admission {
  std::optional<HttpResponse> refusal;  // answer this at once and read no body
  std::size_t body_limit = 0;
  // The route the header was admitted to, key checked, with its parameters: the request runs
  // there without being routed or checked again (answer). Empty when handle() must answer the
  // whole request (no such route, a preflight).
  std::optional<RouteMatch> route;
};

// Turns one request into one response: Host and Origin checks, CORS (preflight included),
// routing, the key check, the handler, and the mapping of failures to status codes. Holds no
// socket, so everything here runs in unit tests.
class Api {
 public:
  Api(const Router& router, const OriginPolicy& origins, RequestAuthenticator& auth)
      : router_(router), origins_(origins), auth_(auth) {}

  HttpResponse handle(const HttpRequest& request) const;

  // Checks Host, Origin and the key on the header alone (`head` has no body yet), so a
  // refused request is answered without reading or buffering its body.
  Admission admit(const HttpRequest& head) const;
  // The answer to a request whose header admit() let through to `route`, its body now read.
  HttpResponse answer(const HttpRequest& request, RouteMatch route) const;
  // What the admitted route keeps in memory (Route::kept_answer) when it is current; nothing
  // otherwise, and answer() then runs the handler.
  std::optional<HttpResponse> kept_answer(const HttpRequest& request,
                                          const RouteMatch& route) const;

  // Nothing when the socket upgrade may go ahead; otherwise the answer that refuses it.
  std::optional<HttpResponse> refuse_socket(const HttpRequest& request) const;

 private:
  std::optional<HttpResponse> refuse_host_or_origin(const HttpRequest& request) const;
  HttpResponse dispatch(const HttpRequest& request) const;
  HttpResponse run_handler(const HttpRequest& request, RouteMatch route) const;
  // The route the request may run with its parameters, or the answer that refuses it.
  std::variant<RouteMatch, HttpResponse> route_for(const HttpRequest& request) const;
  HttpResponse preflight(const HttpRequest& request) const;
  bool route_needs_key(const Route& route) const;
  // CORS and cache headers every answer past the Host and Origin checks carries.
  HttpResponse finish(const HttpRequest& request, HttpResponse response) const;

  const Router& router_;
  const OriginPolicy& origins_;
  RequestAuthenticator& auth_;
};

}  // namespace korvane::server
