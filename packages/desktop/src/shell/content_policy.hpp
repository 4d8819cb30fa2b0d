#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korvane::desktop::shell {

// The Content-Security-Policy header value for a page; `script_hashes` are the
// 'sha256-…' sources that authorise the page's own inline scripts.
std::string content_security_policy(std::span<const std::string_view> script_hashes);

// The media type for a file of the client build, by its extension.
std::string_view media_type_for(std::string_view path);

}  // namespace korvane::desktop::shell
