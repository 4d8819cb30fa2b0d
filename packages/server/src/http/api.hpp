#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "http/http_types.hpp"
#include "http/origin_policy.hpp"
#include "http/router.hpp"

namespace korvane::server {

// What the dispatcher asks of authentication.
class RequestAuthenticator {
 public:
  virtual ~RequestAuthenticator() = default;
  virtual bool key_required() const = 0;
  // Whether the workspace has an active key yet.
  virtual bool has_key() const = 0;
  // A valid key as bearer credential or in the key cookie.
  virtual bool accepts_request(const HttpRequest& request) const = 0;
  // Like accepts_request, or a one-time socket ticket in the query (which it consumes).
  virtual bool accepts_socket(const HttpRequest& request) = 0;
};

// Turns one request into one response: Host and Origin checks, CORS (preflight included),
// routing, the key check, the handler, and the mapping of failures to status codes. Holds no
// socket, so everything here runs in unit tests.
class Api {
 public:
  Api(const Router& router, const OriginPolicy& origins, RequestAuthenticator& auth)
      : router_(router), origins_(origins), auth_(auth) {}

  HttpResponse handle(const HttpRequest& request) const;

  // The largest body the route behind this request accepts (the default for unknown routes).
  std::size_t body_limit(Method method, std::string_view target) const;

  // Nothing when the socket upgrade may go ahead; otherwise the answer that refuses it.
  std::optional<HttpResponse> refuse_socket(const HttpRequest& request) const;

 private:
  std::optional<HttpResponse> refuse_host_or_origin(const HttpRequest& request) const;
  HttpResponse dispatch(const HttpRequest& request) const;
  HttpResponse preflight(const HttpRequest& request) const;
  bool route_needs_key(const Route& route) const;
  void add_cors_headers(const HttpRequest& request, HttpResponse& response) const;

  const Router& router_;
  const OriginPolicy& origins_;
  RequestAuthenticator& auth_;
};

}  // namespace korvane::server
