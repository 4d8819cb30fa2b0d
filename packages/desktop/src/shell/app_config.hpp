#pragma once

#include <string_view>

namespace korvane::desktop::shell {

inline constexpr std::string_view kProductName = "Korvane";
inline constexpr std::string_view kVersion = "0.1.0";
// Also names the per-user folder that keeps the web view's storage across runs.
inline constexpr std::string_view kIdentifier = "com.korvane.desktop";

// The window's origin: a custom scheme registered as secure and CORS-enabled.
inline constexpr std::string_view kScheme = "korvane";
inline constexpr std::string_view kSchemeHost = "localhost";
inline constexpr std::string_view kWindowOrigin = "korvane://localhost";
// The same origin in the https form other web-view engines serve it under.
inline constexpr std::string_view kSchemeHttpsOrigin = "https://korvane.localhost";
// The entry page is served for "/", so the client router starts on its home route.
inline constexpr std::string_view kEntryUrl = "korvane://localhost/";

// The only address the page may reach the local API server at.
inline constexpr std::string_view kApiOrigin = "http://127.0.0.1:3000";
inline constexpr std::string_view kSocketOrigin = "ws://127.0.0.1:3000";

struct WindowConfig {
  std::string_view label = "main";
  std::string_view title = "Korvane";
  int width = 1440;
  int height = 960;
  int min_width = 960;
  int min_height = 640;
};

inline constexpr WindowConfig kMainWindow{};

}  // namespace korvane::desktop::shell
