#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/system.hpp"

namespace korvane::desktop {

// The version text of the first "pv" line of `reg query … /v pv` output, if any.
std::optional<std::string> find_registry_version(std::string_view reg_output);

// Asks `reg` for the WebView2 Runtime's version under the three registry keys.
bool is_webview_runtime_installed(platform::System& system);

// Confirms the web-view runtime, offering the bundled installer when it is missing.
Status ensure_webview_runtime(platform::System& system);

}  // namespace korvane::desktop
