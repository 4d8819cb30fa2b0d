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
};

enum class FetchFailure { unreachable, timeout, error };

struct FetchError {
  FetchFailure kind;
  std::string message;  // one sentence, free of credentials
};

// Outbound HTTP GET with a hard time-out, used to talk to AI providers. An interface so the
// provider check can be tested against recorded outcomes as well as a real loopback server.
class HttpFetcher {
 public:
  virtual ~HttpFetcher() = default;
  virtual std::expected<FetchResponse, FetchError> get(
      const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers,
      std::chrono::milliseconds timeout) = 0;
};

// libcurl: no redirects followed, bodies capped at 4 MiB, no signals (thread-safe).
class CurlFetcher : public HttpFetcher {
 public:
  std::expected<FetchResponse, FetchError> get(
      const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers,
      std::chrono::milliseconds timeout) override;
};

}  // namespace korvane::server
