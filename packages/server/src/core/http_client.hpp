#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

struct FetchResponse {
  long status = 0;
  std::string body;
  std::string content_type;  // as the server named it; empty when it did not
};

enum class FetchFailure { unreachable, timeout, error };

struct FetchError {
  FetchFailure kind;
  std::string message;  // one sentence, free of credentials
};

using FetchHeaders = std::vector<std::pair<std::string, std::string>>;
using FetchResult = std::expected<FetchResponse, FetchError>;

// Outbound HTTP with a hard time-out, used to talk to AI providers and job boards. An
// interface so callers can be tested against recorded outcomes as well as a real loopback
// server. Implementations are safe to call from several threads at once.
class HttpFetcher {
 public:
  virtual ~HttpFetcher() = default;
  virtual FetchResult get(const std::string& url, const FetchHeaders& headers,
                          std::chrono::milliseconds timeout) = 0;
  // POST of a JSON body (Content-Type: application/json is added).
  virtual FetchResult post_json(const std::string& url, const FetchHeaders& headers,
                                const std::string& body, std::chrono::milliseconds timeout) = 0;
  // POST of any body (a form with a file, say); the answer may be binary and up to `max_body`.
  virtual FetchResult post(const std::string& url, const FetchHeaders& headers,
                           const std::string& body, const std::string& content_type,
                           std::chrono::milliseconds timeout, std::size_t max_body) = 0;
};

// libcurl: no redirects followed, bodies capped at 4 MiB unless said otherwise, no signals
// (thread-safe).
class CurlFetcher : public HttpFetcher {
 public:
  FetchResult get(const std::string& url, const FetchHeaders& headers,
                  std::chrono::milliseconds timeout) override;
  FetchResult post_json(const std::string& url, const FetchHeaders& headers,
                        const std::string& body, std::chrono::milliseconds timeout) override;
  FetchResult post(const std::string& url, const FetchHeaders& headers, const std::string& body,
                   const std::string& content_type, std::chrono::milliseconds timeout,
                   std::size_t max_body) override;
};

}  // namespace korvane::server
