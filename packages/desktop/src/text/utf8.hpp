#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane::desktop::text {

bool is_valid_utf8(std::string_view bytes);

// Invalid sequences become U+FFFD, the way a lossy decoder reads a program's output.
std::string decode_utf8_lossy(std::string_view bytes);

// Paths from and to UTF-8 text, whatever the platform's narrow encoding: with mingw's
// library a plain std::string would be read in the ANSI code page, so "José" or a CJK
// folder name would turn into another path.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace korvane::desktop::text
