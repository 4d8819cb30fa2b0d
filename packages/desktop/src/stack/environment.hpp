#pragma once

#include <string_view>

#include "platform/system.hpp"

namespace korvane::desktop {

// Appends the host's own value of `name` when it has one (set and valid Unicode), so
// that a setting meant for the stack reaches it explicitly.
void pass_through(const platform::System& system, platform::Environment& environment,
                  std::string_view name);

}  // namespace korvane::desktop
