#include "shell/download_names.hpp"

namespace korvane::desktop::shell {

std::string safe_download_name(std::string_view suggested) {
  const auto separator = suggested.find_last_of("/\\");
  if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);
  std::string name;
  for (const char c : suggested) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) name += c;
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  if (name.empty()) return "download";
  return name;
}

std::filesystem::path unique_download_path(
    const std::filesystem::path& folder, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& exists) {
  auto candidate = folder / std::string(name);
  if (!exists(candidate)) return candidate;
  // "report.tar.gz" keeps its whole suffix; a leading dot is part of the stem.
  const auto dot = name.find('.', 1);
  const auto stem = name.substr(0, dot);
  const auto extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  for (int n = 1;; ++n) {
    candidate =
        folder / (std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension));
    if (!exists(candidate)) return candidate;
  }
}

}  // namespace korvane::desktop::shell
