#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

// The whole file as bytes; not_found when it does not exist.
Result<std::string> read_file(const std::filesystem::path& path);

// Writes the file readable by its owner only (0600), replacing it atomically (temporary file
// in the same folder, fsync, rename) so a crash never leaves half a credential behind.
Outcome write_private_file(const std::filesystem::path& path, std::string_view contents);

// Writes a new file readable by its owner only, complete or not at all, and never over an
// existing one: fails with `conflict` when the file is already there.
Outcome create_private_file(const std::filesystem::path& path, std::string_view contents);

// Creates the folder (and parents, mode 0700) when missing and checks that it is writable.
Outcome ensure_private_directory(const std::filesystem::path& path);

}  // namespace korvane::server
