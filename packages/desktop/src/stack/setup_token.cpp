#include "stack/setup_token.hpp"

#include "stack/environment.hpp"

namespace korvane::desktop {
namespace {

constexpr std::string_view kSetupTokenVariable = "KOR_AUTH_SETUP_TOKEN";
constexpr std::size_t kTokenBytes = 32;

std::string to_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0f];
  }
  return hex;
}

}  // namespace

std::optional<std::string> make_window_setup_token(platform::System& system) {
  if (system.env(kSetupTokenVariable)) return std::nullopt;
  auto bytes = system.random_bytes(kTokenBytes);
  if (!bytes || bytes->size() != kTokenBytes) return std::nullopt;
  return to_hex(*bytes);
}

void add_setup_token(const platform::System& system, platform::Environment& environment,
                     const std::optional<std::string>& window_token) {
  if (system.env(kSetupTokenVariable)) {
    pass_through(system, environment, kSetupTokenVariable);
  } else if (window_token) {
    environment.emplace_back(std::string(kSetupTokenVariable), *window_token);
  }
}

}  // namespace korvane::desktop
