#include "shell/content_policy.hpp"

#include <array>
#include <utility>

#include "shell/app_config.hpp"

namespace korvane::desktop::shell {

std::string content_security_policy(std::span<const std::string_view> script_hashes) {
  std::string script_src = "'self'";
  for (const auto hash : script_hashes) {
    script_src += " '";
    script_src += hash;
    script_src += "'";
  }
  const std::string connect_src =
      std::string("'self' ") + std::string(kApiOrigin) + " " + std::string(kSocketOrigin) + " " +
      std::string(kSchemeHttpsOrigin) + " " + std::string(kWindowOrigin) + " ipc:";
  return "default-src 'self'; connect-src " + connect_src + "; script-src " + script_src +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: asset: https:; "
         "font-src 'self' data:; media-src 'self' blob:";
}

std::string_view media_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const auto extension = name.substr(dot);
  for (const auto& [suffix, type] : kTypes) {
    if (suffix == extension) return type;
  }
  return "application/octet-stream";
}

}  // namespace korvane::desktop::shell
