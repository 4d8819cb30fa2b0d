#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace korvane::desktop::shell {

// A page-suggested file name reduced to one plain name: no folders, no control
// characters, never "." or ".."; "download" when nothing is left.
std::string safe_download_name(std::string_view suggested);

// `folder/name`, or `folder/stem (n).ext` with the smallest n ≥ 1 for which `exists`
// is false, so that a download never replaces an earlier file.
std::filesystem::path unique_download_path(
    const std::filesystem::path& folder, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace korvane::desktop::shell
