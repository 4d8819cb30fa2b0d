#pragma once

#include <string>
#include <string_view>

namespace korvane::server {

// Without leading and trailing spaces, tabs and line breaks.
std::string trim(std::string_view text);

// ASCII letters in lower case; other bytes as they are.
std::string to_lower(std::string_view text);

}  // namespace korvane::server
