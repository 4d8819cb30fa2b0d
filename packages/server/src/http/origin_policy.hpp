#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::server {

// Which browser origins may call the API and which Host names the server answers to.
// Host is checked so a DNS-rebinding page (evil.example resolving to 127.0.0.1) is refused;
// Origin is checked so another site open in a browser cannot use the user's cookie.
class OriginPolicy {
 public:
  OriginPolicy(std::vector<std::string> cors_origins, std::string bound_host, std::uint16_t port);

  // A request without a Host header (HTTP/1.0 tools) is accepted.
  bool host_allowed(std::optional<std::string_view> host_header) const;
  // Allowed: one of CORS_ORIGINS, or the server's own origin.
  bool origin_allowed(std::string_view origin) const;
  // Origins that get CORS answers (the server's own origin needs none).
  bool is_cors_origin(std::string_view origin) const;

  void set_port(std::uint16_t port) { port_ = port; }

 private:
  std::vector<std::string> cors_origins_;
  std::string bound_host_;
  std::uint16_t port_;
};

}  // namespace korvane::server
