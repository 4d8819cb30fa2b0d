#include "shell/page_policy.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "shell/app_config.hpp"
#include "text/ascii.hpp"

namespace korvane::desktop::shell {
namespace {

using text::equals_ignoring_case;

struct Authority {
  std::string_view scheme;
  std::string_view authority;  // between "//" and the path, query or fragment
};

// "scheme://authority…"; nothing for URIs without an authority (data:, javascript:, about:).
std::optional<Authority> split(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const auto scheme = uri.substr(0, colon);
  const auto rest = uri.substr(colon + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  const auto after = rest.substr(2);
  return Authority{scheme, after.substr(0, after.find_first_of("/?#"))};
}

bool is_web(std::string_view uri) {
  const auto parts = split(uri);
  return parts && !parts->authority.empty() &&
         (equals_ignoring_case(parts->scheme, "http") ||
          equals_ignoring_case(parts->scheme, "https"));
}

}  // namespace

bool is_window_origin(std::string_view uri) {
  const auto parts = split(uri);
  // The authority must be the host alone: no user part, no port.
  return parts && equals_ignoring_case(parts->scheme, kScheme) &&
         equals_ignoring_case(parts->authority, kSchemeHost);
}

LinkTarget navigation_target(std::string_view uri) {
  if (is_window_origin(uri)) return LinkTarget::window;
  // The client's own object URLs: its downloads (exports, backups) are navigations to them.
  if (uri.size() > 5 && equals_ignoring_case(uri.substr(0, 5), "blob:") &&
      is_window_origin(uri.substr(5))) {
    return LinkTarget::window;
  }
  return is_web(uri) ? LinkTarget::browser : LinkTarget::refused;
}

LinkTarget new_window_target(std::string_view uri) {
  return is_web(uri) ? LinkTarget::browser : LinkTarget::refused;
}

bool allow_user_media(std::string_view page_uri, MediaRequest request) {
  return request.audio && !request.video && !request.display && is_window_origin(page_uri);
}

}  // namespace korvane::desktop::shell
