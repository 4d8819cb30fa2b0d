#include "stack/service_ready.hpp"

#include <array>
#include <charconv>
#include <utility>

namespace korvane::desktop {
namespace {

struct ExitHint {
  std::int32_t code;
  std::string_view sentence;
};

// Windows NTSTATUS values that a server which could not even start ends with.
constexpr std::array kExitHints{
    ExitHint{static_cast<std::int32_t>(0xC000001DU),
             "Windows reported an illegal instruction while starting the bundled server."},
    ExitHint{static_cast<std::int32_t>(0xC000007BU),
             "Windows reported a bad image format (often a 32-bit/64-bit architecture "
             "mismatch)."},
    ExitHint{static_cast<std::int32_t>(0xC0000135U),
             "Windows could not find a required DLL for the bundled server executable."},
};

std::string target_text(std::string_view host, std::uint16_t port) {
  return std::string(host) + ":" + std::to_string(port);
}

Error timed_out(std::string_view host, std::uint16_t port) {
  return Error{ErrorKind::timed_out, "Timed out waiting for service on " + target_text(host, port)};
}

// The shared loop: `after_miss` runs after every unsuccessful attempt and can end the
// wait with an error.
template <class AfterMiss>
Status wait_until_reachable(platform::System& system, std::string_view host, std::uint16_t port,
                            AfterMiss after_miss) {
  const auto deadline = system.monotonic_now() + kServiceWaitLimit;
  while (system.monotonic_now() < deadline) {
    if (is_service_reachable(system, host, port)) return {};
    if (auto verdict = after_miss(); !verdict) return verdict;
    system.sleep_for(kServiceRetryPause);
  }
  return std::unexpected(timed_out(host, port));
}

}  // namespace

std::optional<ConnectTarget> parse_connect_target(std::string_view text) {
  std::string_view host;
  std::string_view port_text;
  if (text.starts_with('[')) {
    const auto close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    port_text = text.substr(close + 2);
  } else {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = text.substr(0, colon);
    port_text = text.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return std::nullopt;
  }
  std::uint16_t port = 0;
  const auto end = port_text.data() + port_text.size();
  auto [stop, error] = std::from_chars(port_text.data(), end, port);
  if (port_text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return ConnectTarget{std::string(host), port};
}

bool is_service_reachable(platform::System& system, std::string_view host, std::uint16_t port) {
  const auto target = parse_connect_target(target_text(host, port));
  return target && system.tcp_connect(target->host, target->port);
}

Status wait_for_service(platform::System& system, std::string_view host, std::uint16_t port) {
  return wait_until_reachable(system, host, port, [] { return Status{}; });
}

Status wait_for_child_service(platform::System& system, std::string_view host, std::uint16_t port,
                              platform::ChildProcess& child) {
  return wait_until_reachable(system, host, port, [&]() -> Status {
    auto ended = child.try_wait();
    if (!ended) return std::unexpected(ended.error());
    if (*ended) return fail(child_exited_early_message(host, port, **ended));
    return {};
  });
}

std::string child_exited_early_message(std::string_view host, std::uint16_t port,
                                       const platform::ExitStatus& status) {
  std::string text =
      "Bundled desktop server exited before opening " + target_text(host, port) + " with ";
  if (status.by_signal) return text + "signal " + std::to_string(status.code);
  text += "status code " + std::to_string(status.code);
  for (const auto& hint : kExitHints) {
    if (hint.code == status.code) text += ". " + std::string(hint.sentence);
  }
  return text;
}

}  // namespace korvane::desktop
