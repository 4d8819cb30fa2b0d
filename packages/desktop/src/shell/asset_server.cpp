#include "shell/asset_server.hpp"

#include <brotli/decode.h>

#include "shell/app_config.hpp"
#include "shell/content_policy.hpp"

namespace korvane::desktop::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

SchemeResponse plain(int status, std::string body) {
  return SchemeResponse{status, "text/plain; charset=utf-8", {}, std::move(body)};
}

bool decompress(const EmbeddedAsset& asset, std::string& out) {
  out.resize(asset.size);
  std::size_t decoded_size = out.size();
  const auto result = BrotliDecoderDecompress(
      asset.compressed.size(), reinterpret_cast<const std::uint8_t*>(asset.compressed.data()),
      &decoded_size, reinterpret_cast<std::uint8_t*>(out.data()));
  return result == BROTLI_DECODER_RESULT_SUCCESS && decoded_size == asset.size;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += text[i];
  }
  return decoded;
}

const EmbeddedAsset* lookup_asset(const AssetTable& table, std::string_view request_path) {
  if (request_path.starts_with('/')) request_path.remove_prefix(1);
  std::string path = percent_decode(request_path);
  if (path.empty()) path = "index.html";
  const std::string key = "/" + path;
  for (const auto& candidate : {key, key + ".html", key + "/index.html"}) {
    if (const auto* asset = table.find(candidate)) return asset;
  }
  return table.find("/index.html");
}

SchemeResponse serve_asset(const AssetTable& table, std::string_view host,
                           std::string_view request_path, const EntryPageValues& values) {
  if (host != kSchemeHost) return plain(400, "Bad Request");
  const EmbeddedAsset* asset = lookup_asset(table, request_path);
  if (asset == nullptr) return plain(404, "Not Found");

  SchemeResponse response{200, std::string(media_type_for(asset->path)), {}, {}};
  if (!decompress(*asset, response.body)) return plain(500, "Internal Server Error");
  if (asset->path.ends_with(".html")) {
    response.body = with_entry_page_values(std::move(response.body), values);
    response.headers.emplace_back("Content-Security-Policy",
                                  content_security_policy(asset->inline_script_hashes));
  }
  return response;
}

}  // namespace korvane::desktop::shell
