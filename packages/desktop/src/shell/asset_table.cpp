#include "shell/asset_table.hpp"

#include <algorithm>

namespace korvane::desktop::shell {

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
  auto it = std::lower_bound(
      assets.begin(), assets.end(), path,
      [](const EmbeddedAsset& asset, std::string_view key) { return asset.path < key; });
  return it != assets.end() && it->path == path ? &*it : nullptr;
}

}  // namespace korvane::desktop::shell
