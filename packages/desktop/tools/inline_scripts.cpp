#include "inline_scripts.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace korvane::desktop::tools {
namespace {

std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Walks the tag's attributes (name, optional "=" and a quoted or bare value) and
// reports whether one of them is `src`.
bool has_src_attribute(std::string_view attributes) {
  std::size_t at = 0;
  const auto skip_spaces = [&] {
    while (at < attributes.size() && is_space(attributes[at])) ++at;
  };
  while (true) {
    skip_spaces();
    if (at >= attributes.size()) return false;
    const std::size_t name_start = at;
    while (at < attributes.size() && !is_space(attributes[at]) && attributes[at] != '=' &&
           attributes[at] != '/') {
      ++at;
    }
    if (at == name_start) {
      ++at;  // a stray "/"
      continue;
    }
    if (lower(attributes.substr(name_start, at - name_start)) == "src") return true;
    skip_spaces();
    if (at >= attributes.size() || attributes[at] != '=') continue;
    ++at;
    skip_spaces();
    if (at < attributes.size() && (attributes[at] == '"' || attributes[at] == '\'')) {
      const std::size_t close = attributes.find(attributes[at], at + 1);
      at = close == std::string_view::npos ? attributes.size() : close + 1;
    } else {
      while (at < attributes.size() && !is_space(attributes[at])) ++at;
    }
  }
}

}  // namespace

std::vector<std::string_view> inline_script_bodies(std::string_view html) {
  const std::string folded = lower(html);
  std::vector<std::string_view> bodies;
  std::size_t at = 0;
  while ((at = folded.find("<script", at)) != std::string::npos) {
    const std::size_t name_end = at + 7;
    if (name_end >= folded.size()) break;
    if (!is_space(folded[name_end]) && folded[name_end] != '>') {
      at = name_end;
      continue;
    }
    const std::size_t tag_end = folded.find('>', name_end);
    if (tag_end == std::string::npos) break;
    const std::size_t close = folded.find("</script", tag_end + 1);
    if (close == std::string::npos) break;
    if (!has_src_attribute(html.substr(name_end, tag_end - name_end))) {
      bodies.push_back(html.substr(tag_end + 1, close - tag_end - 1));
    }
    at = close + 8;
  }
  return bodies;
}

std::string csp_script_hash(std::string_view body) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_size = 0;
  EVP_Digest(body.data(), body.size(), digest.data(), &digest_size, EVP_sha256(), nullptr);
  std::array<unsigned char, 4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1> encoded{};
  const int length = EVP_EncodeBlock(encoded.data(), digest.data(), static_cast<int>(digest_size));
  return "sha256-" + std::string(reinterpret_cast<const char*>(encoded.data()),
                                 static_cast<std::size_t>(length));
}

}  // namespace korvane::desktop::tools
