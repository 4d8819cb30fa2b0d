#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/asset_table.hpp"
#include "shell/entry_page.hpp"

namespace korvane::desktop::shell {

struct SchemeResponse {
  int status = 200;
  std::string media_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The table key a request path is answered from: the path itself, then with ".html",
// then with "/index.html", and finally the entry page, so that every client-side route
// opens the client. Nothing only when the table has no entry page at all.
const EmbeddedAsset* lookup_asset(const AssetTable& table, std::string_view request_path);

// Answers a request of the window's custom scheme from the embedded table; pages carry
// `values` in their runtime configuration record.
SchemeResponse serve_asset(const AssetTable& table, std::string_view host,
                           std::string_view request_path, const EntryPageValues& values = {});

// "%2F" → "/"; malformed escapes are kept as written.
std::string percent_decode(std::string_view text);

}  // namespace korvane::desktop::shell
