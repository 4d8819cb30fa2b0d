#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

// Sealed credentials by name. This layer only moves the sealed bytes; sealing and opening
// happen in the settings service, which holds the key.
Result<std::vector<std::string>> stored_secret_names(Connection& connection);
Result<std::optional<std::vector<std::uint8_t>>> load_secret(Connection& connection,
                                                             std::string_view name);
Outcome store_secret(Connection& connection, std::string_view name,
                     const std::vector<std::uint8_t>& sealed);
Outcome delete_secret(Connection& connection, std::string_view name);

}  // namespace korvane::server
