#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::server {

// The parts of an http or https URL that decide where a request goes.
struct HttpUrl {
  std::string scheme;  // http or https
  std::string host;    // lower case, IPv6 without brackets
  std::optional<int> port;
  bool has_userinfo = false;  // user:password@ before the host
};

// Nothing when the text is not an http or https URL with a host and, when it names one, a port
// from 1 to 65535.
std::optional<HttpUrl> parse_http_url(std::string_view text);

// localhost, 127.0.0.1 or ::1.
bool is_loopback_host(std::string_view host);

}  // namespace korvane::server
