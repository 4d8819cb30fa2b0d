#pragma once

#include <array>
#include <string_view>

namespace korvane::server {

// The values the job record accepts for its enumerated members.
inline constexpr std::array<std::string_view, 6> experience_levels{
    "entry", "junior", "mid", "senior", "principal", "director"};
inline constexpr std::array<std::string_view, 7> job_studio_types{
    "AAA", "Indie", "Mobile", "VR/AR", "Platform", "Esports", "Unknown"};
inline constexpr std::array<std::string_view, 10> job_platforms{
    "PC", "Console", "Mobile", "VR", "AR", "Web", "Switch", "PlayStation", "Xbox", "Steam"};
inline constexpr std::array<std::string_view, 21> job_genres{
    "Action",  "RPG",        "Strategy", "Puzzle",   "Simulation", "Sports",        "Racing",
    "Shooter", "Platformer", "Horror",   "MMORPG",   "MOBA",       "Battle Royale", "Roguelike",
    "Sandbox", "Adventure",  "Fighting", "Survival", "Card Game",  "Casual",        "Indie"};

}  // namespace korvane::server
