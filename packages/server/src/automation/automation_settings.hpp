#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace korvane::server {

// The browser-automation defaults (automationSettings), read leniently from the stored
// settings: a value of the wrong kind or out of range gives the default.
struct AutomationSettings {
  bool headless = true;
  std::chrono::seconds default_timeout{90};
  int screenshot_retention_days = 7;
  int max_concurrent_runs = 1;
  std::string default_browser = "chrome";
  bool smart_selectors = true;
  bool auto_save_screenshots = true;
};

AutomationSettings automation_settings_from(const nlohmann::json& stored_settings);

// The outbound SMTP transport (emailTransportSettings), with its defaults.
struct EmailTransport {
  std::string host;
  int port = 587;
  std::string security = "starttls";  // tls, starttls, plain
  std::string username;
  std::string from_email;
  std::string from_name;
  std::string auth_method = "plain";  // plain, login
  int connection_timeout_seconds = 15;
};

EmailTransport email_transport_from(const nlohmann::json& stored_settings);

// Whether the transport can deliver: host, a valid sender, port and time-out in range, and a
// password stored exactly when a user name is set. Nothing when ready, else the reason.
std::optional<std::string> email_transport_problem(const EmailTransport& transport,
                                                   bool password_stored);

}  // namespace korvane::server
