#include "stack/environment.hpp"

namespace korvane::desktop {

void pass_through(const platform::System& system, platform::Environment& environment,
                  std::string_view name) {
  if (auto value = system.env(name)) environment.emplace_back(std::string(name), *value);
}

}  // namespace korvane::desktop
