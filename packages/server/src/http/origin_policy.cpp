#include "http/origin_policy.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "config/server_config.hpp"
#include "core/text.hpp"

namespace korvane::server {
namespace {

// The host name of a Host header value: "[::1]:3000" → "::1", "localhost:3000" → "localhost".
std::string host_name(std::string_view value) {
  if (!value.empty() && value.front() == '[') {
    const auto close = value.find(']');
    return to_lower(
        value.substr(1, close == std::string_view::npos ? value.size() - 1 : close - 1));
  }
  const auto colon = value.find(':');
  return to_lower(value.substr(0, colon));
}

}  // namespace

OriginPolicy::OriginPolicy(std::vector<std::string> cors_origins, std::string bound_host,
                           std::uint16_t port)
    : cors_origins_(std::move(cors_origins)), bound_host_(to_lower(bound_host)), port_(port) {}

bool OriginPolicy::host_allowed(std::optional<std::string_view> host_header) const {
  if (!host_header) return true;
  const auto name = host_name(*host_header);
  static constexpr std::array<std::string_view, 3> loopback{"127.0.0.1", "localhost", "::1"};
  return std::ranges::find(loopback, name) != loopback.end() || name == bound_host_;
}

bool OriginPolicy::is_cors_origin(std::string_view origin) const {
  const auto normalized = normalize_origin(origin);
  return normalized && std::ranges::find(cors_origins_, *normalized) != cors_origins_.end();
}

bool OriginPolicy::origin_allowed(std::string_view origin) const {
  if (is_cors_origin(origin)) return true;
  const auto normalized = normalize_origin(origin);
  if (!normalized) return false;
  const auto port = std::to_string(port_);
  for (std::string_view name : {std::string_view("127.0.0.1"), std::string_view("localhost"),
                                std::string_view(bound_host_)}) {
    if (*normalized == "http://" + std::string(name) + ":" + port) return true;
  }
  return false;
}

}  // namespace korvane::server
