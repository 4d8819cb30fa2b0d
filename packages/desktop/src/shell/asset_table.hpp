#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace korvane::desktop::shell {

// One file of the client's production build, Brotli-compressed at build time.
struct EmbeddedAsset {
  std::string_view path;        // URL path with a leading "/"
  std::string_view compressed;  // Brotli stream
  std::size_t size;             // bytes once decompressed
  // 'sha256-…' sources of the page's inline scripts (HTML only), for the CSP.
  std::span<const std::string_view> inline_script_hashes;
};

// Sorted by path.
struct AssetTable {
  std::span<const EmbeddedAsset> assets;

  const EmbeddedAsset* find(std::string_view path) const;
};

// The table generated from packages/client/dist and compiled into the host.
const AssetTable& embedded_assets();

}  // namespace korvane::desktop::shell
