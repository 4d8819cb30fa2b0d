#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/status.hpp"
#include "http/content_coding.hpp"
#include "http/http_types.hpp"

namespace korvane::server {

// Whether a browser may keep a cached answer: only public data (job postings, studios) may
// sit in the web view's cache; personal lists are revalidated by explicit clients only.
enum class BrowserCache { may_keep, never };

// One answer body kept in memory with its entity tag and its compressed forms, each coding
// made once, on first demand. Safe to share between threads.
class CachedEntity {
 public:
  explicit CachedEntity(std::string body, std::string content_type = "application/json");
  CachedEntity(const CachedEntity&) = delete;
  CachedEntity& operator=(const CachedEntity&) = delete;

  // The strong tag of the uncompressed body, quoted ("\"3fa9…\""); each coding's tag adds a
  // suffix ("\"3fa9…-br\""), since the bytes differ.
  const std::string& tag() const { return tag_; }
  const std::string& body() const { return body_; }

  // 304 without a body when If-None-Match names this entity (in any coding, weak or strong,
  // or "*"); otherwise 200 with the body in the coding Accept-Encoding prefers. Both carry
  // ETag, Vary: Accept-Encoding and the cache policy.
  Result<HttpResponse> respond(const HttpRequest& request, BrowserCache policy) const;

  // The body in one coding, compressed the first time it is asked for.
  Result<std::string> encoded(ContentCoding coding) const;

 private:
  bool named_by(std::string_view if_none_match) const;
  std::string tag_for(ContentCoding coding) const;

  std::string body_;
  std::string content_type_;
  std::string tag_;
  mutable std::mutex mutex_;
  mutable std::optional<std::string> gzip_;
  mutable std::optional<std::string> br_;
};

}  // namespace korvane::server
