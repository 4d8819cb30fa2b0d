#include "core/http_url.hpp"

#include <algorithm>

#include "core/text.hpp"

namespace korvane::server {

std::optional<HttpUrl> parse_http_url(std::string_view text) {
  const std::string lowered = to_lower(text);
  HttpUrl url;
  std::size_t scheme_end = 0;
  if (lowered.starts_with("http://")) {
    url.scheme = "http";
    scheme_end = 7;
  } else if (lowered.starts_with("https://")) {
    url.scheme = "https";
    scheme_end = 8;
  } else {
    return std::nullopt;
  }
  const auto authority_end = lowered.find_first_of("/?#", scheme_end);
  std::string_view authority = std::string_view(lowered).substr(
      scheme_end,
      authority_end == std::string::npos ? std::string::npos : authority_end - scheme_end);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    url.has_userinfo = true;
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  if (authority.starts_with("[")) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    const auto rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (!rest.starts_with(":")) return std::nullopt;
      port = rest.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (port.empty()) return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  url.host = host;
  if (!port.empty()) {
    const bool digits =
        port.size() <= 5 && std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; });
    const int number = digits ? std::stoi(std::string(port)) : 0;
    if (number < 1 || number > 65535) return std::nullopt;
    url.port = number;
  }
  return url;
}

bool is_loopback_host(std::string_view host) {
  return host == "localhost" || host == "127.0.0.1" || host == "::1";
}

}  // namespace korvane::server
