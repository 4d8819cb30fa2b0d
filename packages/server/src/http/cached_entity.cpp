#include "http/cached_entity.hpp"

#include "core/crypto.hpp"
#include "core/text.hpp"

namespace korvane::server {
namespace {

// 64 bits of SHA-256: collisions between two versions of one answer are out of reach.
constexpr std::size_t tag_hex_digits = 16;

std::string_view cache_control_of(BrowserCache policy) {
  // no-cache: the browser may keep the answer but asks again (If-None-Match) every time.
  return policy == BrowserCache::may_keep ? "private, no-cache" : "no-store";
}

}  // namespace

CachedEntity::CachedEntity(std::string body, std::string content_type)
    : body_(std::move(body)),
      content_type_(std::move(content_type)),
      tag_('"' + sha256_hex(body_).substr(0, tag_hex_digits) + '"') {}

std::string CachedEntity::tag_for(ContentCoding coding) const {
  if (coding == ContentCoding::identity) return tag_;
  return tag_.substr(0, tag_.size() - 1) + '-' + std::string(coding_token(coding)) + '"';
}

bool CachedEntity::named_by(std::string_view if_none_match) const {
  const std::string_view opaque = std::string_view(tag_).substr(1, tag_.size() - 2);
  std::string_view rest = if_none_match;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    std::string candidate = trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (candidate == "*") return true;
    // If-None-Match compares weakly: W/"x" names the same entity as "x".
    std::string_view tag = candidate;
    if (tag.starts_with("W/")) tag.remove_prefix(2);
    if (tag.size() < 2 || tag.front() != '"' || tag.back() != '"') continue;
    tag = tag.substr(1, tag.size() - 2);
    if (!tag.starts_with(opaque)) continue;
    tag.remove_prefix(opaque.size());
    if (tag.empty() || tag == "-gzip" || tag == "-br") return true;
  }
  return false;
}

Result<std::string> CachedEntity::encoded(ContentCoding coding) const {
  if (coding == ContentCoding::identity) return body_;
  std::scoped_lock lock(mutex_);
  auto& slot = coding == ContentCoding::gzip ? gzip_ : br_;
  if (!slot) {
    auto bytes = encode(coding, body_);
    if (!bytes) return fail(bytes.error());
    slot = std::move(*bytes);
  }
  return *slot;
}

Result<HttpResponse> CachedEntity::respond(const HttpRequest& request, BrowserCache policy) const {
  const ContentCoding coding = preferred_coding(request.header("accept-encoding"));
  HttpResponse response;
  response.set_header("ETag", tag_for(coding));
  response.set_header("Vary", "Accept-Encoding");
  response.set_header("Cache-Control", std::string(cache_control_of(policy)));
  if (auto asked = request.header("if-none-match"); asked && named_by(*asked)) {
    response.status = 304;
    response.content_type.clear();
    return response;
  }
  auto bytes = encoded(coding);
  if (!bytes) return fail(bytes.error());
  response.content_type = content_type_;
  response.body = std::move(*bytes);
  if (coding != ContentCoding::identity) {
    response.set_header("Content-Encoding", std::string(coding_token(coding)));
  }
  return response;
}

}  // namespace korvane::server
