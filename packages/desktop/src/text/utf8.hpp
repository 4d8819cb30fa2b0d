#pragma once

#include <string>
#include <string_view>

namespace korvane::desktop::text {

bool is_valid_utf8(std::string_view bytes);

// Invalid sequences become U+FFFD, the way a lossy decoder reads a program's output.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace korvane::desktop::text
