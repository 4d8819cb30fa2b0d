#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system.hpp"

namespace korvane::desktop {

inline constexpr std::chrono::seconds kServiceWaitLimit{120};
inline constexpr std::chrono::milliseconds kServiceRetryPause{250};

struct ConnectTarget {
  std::string host;
  std::uint16_t port;
};

// Reads "host:port" the way a resolver target is read: an IPv6 address needs brackets,
// so "::1:3000" is not a target at all.
std::optional<ConnectTarget> parse_connect_target(std::string_view text);

// One attempt: does anything accept a TCP connection at host:port?
bool is_service_reachable(platform::System& system, std::string_view host, std::uint16_t port);

// Retries every 250 ms for up to 120 s.
Status wait_for_service(platform::System& system, std::string_view host, std::uint16_t port);

// Like wait_for_service, but fails as soon as the started child has ended. The child is
// only observed, never terminated here.
Status wait_for_child_service(platform::System& system, std::string_view host, std::uint16_t port,
                              platform::ChildProcess& child);

std::string child_exited_early_message(std::string_view host, std::uint16_t port,
                                       const platform::ExitStatus& status);

}  // namespace korvane::desktop
