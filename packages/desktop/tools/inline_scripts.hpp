#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane::desktop::tools {

// The bodies of the page's inline <script> elements (those without a src attribute),
// byte for byte, in document order.
std::vector<std::string_view> inline_script_bodies(std::string_view html);

// The CSP source that authorises one inline script: 'sha256-' + base64(SHA-256(body)),
// without the surrounding quotes.
std::string csp_script_hash(std::string_view body);

}  // namespace korvane::desktop::tools
