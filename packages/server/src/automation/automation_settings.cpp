#include "automation/automation_settings.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <span>

#include "core/json_fields.hpp"
#include "core/text.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

const json& member(const json& object, const char* key) {
  static const json none;
  if (!object.is_object()) return none;
  const auto found = object.find(key);
  return found == object.end() ? none : *found;
}

bool flag(const json& object, const char* key, bool fallback) {
  const auto& value = member(object, key);
  return value.is_boolean() ? value.get<bool>() : fallback;
}

int whole(const json& object, const char* key, int fallback, int min, int max) {
  const auto& value = member(object, key);
  if (!value.is_number()) return fallback;
  const double number = value.get<double>();
  if (!std::isfinite(number)) return fallback;
  const auto truncated = static_cast<long long>(number);
  return truncated < min || truncated > max ? fallback : static_cast<int>(truncated);
}

std::string text(const json& object, const char* key, std::string fallback) {
  const auto& value = member(object, key);
  if (!value.is_string()) return fallback;
  auto trimmed = trim(value.get<std::string>());
  return trimmed.empty() ? fallback : trimmed;
}

std::string choice(const json& object, const char* key, std::span<const std::string_view> allowed,
                   std::string fallback) {
  const auto value = text(object, key, fallback);
  return std::ranges::find(allowed, value) == allowed.end() ? fallback : value;
}

}  // namespace

AutomationSettings automation_settings_from(const json& stored_settings) {
  const auto& stored = member(stored_settings, "automationSettings");
  AutomationSettings settings;
  settings.headless = flag(stored, "headless", true);
  // 30 was the old default and reads as the current one.
  int timeout = whole(stored, "defaultTimeout", 90, 1, 120);
  settings.default_timeout = std::chrono::seconds(timeout == 30 ? 90 : timeout);
  settings.screenshot_retention_days = whole(stored, "screenshotRetention", 7, 1, 30);
  settings.max_concurrent_runs = whole(stored, "maxConcurrentRuns", 1, 1, 5);
  static constexpr std::array<std::string_view, 3> browsers{"chrome", "chromium", "edge"};
  settings.default_browser = choice(stored, "defaultBrowser", browsers, "chrome");
  settings.smart_selectors = flag(stored, "enableSmartSelectors", true);
  settings.auto_save_screenshots = flag(stored, "autoSaveScreenshots", true);
  return settings;
}

EmailTransport email_transport_from(const json& stored_settings) {
  const auto& stored = member(stored_settings, "emailTransportSettings");
  EmailTransport transport;
  transport.host = text(stored, "host", "");
  transport.port = whole(stored, "port", 587, INT32_MIN, INT32_MAX);
  static constexpr std::array<std::string_view, 3> securities{"tls", "starttls", "plain"};
  transport.security = choice(stored, "security", securities, "starttls");
  transport.username = text(stored, "username", "");
  transport.from_email = text(stored, "fromEmail", "");
  transport.from_name = text(stored, "fromName", "");
  static constexpr std::array<std::string_view, 2> methods{"plain", "login"};
  transport.auth_method = choice(stored, "authMethod", methods, "plain");
  transport.connection_timeout_seconds =
      whole(stored, "connectionTimeoutSeconds", 15, INT32_MIN, INT32_MAX);
  return transport;
}

std::optional<std::string> email_transport_problem(const EmailTransport& transport,
                                                   bool password_stored) {
  if (transport.host.empty()) return "No SMTP host is set";
  if (!is_email_address(transport.from_email)) return "No valid sender address is set";
  if (transport.port < 1 || transport.port > 65535) return "The SMTP port must be 1 to 65535";
  if (transport.connection_timeout_seconds < 1 || transport.connection_timeout_seconds > 120) {
    return "The SMTP connection time-out must be 1 to 120 seconds";
  }
  if (transport.username.empty() && password_stored) {
    return "A password is stored but no user name is set";
  }
  if (!transport.username.empty() && !password_stored) {
    return "A user name is set but no password is stored";
  }
  return std::nullopt;
}

}  // namespace korvane::server
