#pragma once

#include <fmt/format.h>

#include <string_view>

namespace korvane::server {

// One line on standard error, prefixed with the program name. Callers never pass secrets:
// credentials are logged by name, never by value.
void log_line(std::string_view line);

template <typename... Args>
void log_info(fmt::format_string<Args...> format, Args&&... args) {
  log_line(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace korvane::server
