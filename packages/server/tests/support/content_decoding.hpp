#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::server::testing {

// The bytes of a gzip or Brotli body decoded; nothing when they are not valid in that coding.
std::optional<std::string> gunzip(std::string_view bytes);
std::optional<std::string> unbrotli(std::string_view bytes);

}  // namespace korvane::server::testing
