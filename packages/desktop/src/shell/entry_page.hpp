#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::desktop::shell {

// Values the host adds to the runtime configuration record of the pages it serves to its
// own window, known only once the local stack has started.
struct EntryPageValues {
  // The first-run token of the server the host started (see StartedStack).
  std::optional<std::string> setup_token;
};

// `html` with the values added as members of its runtime configuration record (the
// `kor-runtime-config` JSON block); a page without that record is returned unchanged.
// The values are plain ASCII tokens, so they need no escaping inside the JSON or the page.
std::string with_entry_page_values(std::string html, const EntryPageValues& values);

}  // namespace korvane::desktop::shell
