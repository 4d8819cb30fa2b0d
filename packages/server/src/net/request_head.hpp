#pragma once

#include "http/http_types.hpp"
#include "net/net_common.hpp"

namespace korvane::server::net {

// The request as the Api sees it: method, target, headers with lower-case names, and the
// body (moved out of the message). The target is not parsed yet (HttpRequest::parse_target).
HttpRequest to_api_request(http::request<http::string_body>& message);

}  // namespace korvane::server::net
