#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace korvane::server {

// Level thresholds: a level is reached when XP is at least its minimum.
inline constexpr std::array<std::int64_t, 10> level_minimum_xp{0,    100,  250,  500,  850,
                                                               1300, 1900, 2700, 3800, 5200};

struct LevelStanding {
  int level = 1;
  std::optional<std::int64_t> next_level_xp;  // nothing at the top level
  double progress = 0;                        // share of the way to the next level, 1 at top
};

inline LevelStanding level_for_xp(std::int64_t xp) {
  LevelStanding standing;
  for (std::size_t i = 0; i < level_minimum_xp.size(); ++i) {
    if (xp >= level_minimum_xp[i]) standing.level = static_cast<int>(i) + 1;
  }
  const auto index = static_cast<std::size_t>(standing.level - 1);
  if (index + 1 >= level_minimum_xp.size()) {
    standing.progress = 1;
    return standing;
  }
  const auto low = level_minimum_xp[index];
  const auto high = level_minimum_xp[index + 1];
  standing.next_level_xp = high;
  standing.progress =
      xp <= low ? 0 : static_cast<double>(xp - low) / static_cast<double>(high - low);
  return standing;
}

}  // namespace korvane::server
