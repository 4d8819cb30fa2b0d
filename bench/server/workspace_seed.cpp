#include "workspace_seed.hpp"

#include <fmt/format.h>

#include <array>
#include <nlohmann/json.hpp>
#include <random>

#include "core/clock.hpp"
#include "core/file_util.hpp"
#include "storage/database.hpp"
#include "storage/schema.hpp"

namespace korvane::server::bench {
namespace {

constexpr std::array roles{"Gameplay Programmer",
                           "Engine Programmer",
                           "Graphics Programmer",
                           "Tools Programmer",
                           "Network Engineer",
                           "Game Designer",
                           "Level Designer",
                           "Systems Designer",
                           "Narrative Designer",
                           "Technical Artist",
                           "Environment Artist",
                           "Character Artist",
                           "Animator",
                           "VFX Artist",
                           "Sound Designer",
                           "QA Tester",
                           "Producer",
                           "Community Manager",
                           "Data Analyst",
                           "UI/UX Designer"};
constexpr std::array levels{"Junior", "", "Senior", "Lead", "Principal"};
constexpr std::array level_values{"junior", "mid", "senior", "senior", "principal"};
constexpr std::array platforms{"PC", "Console", "Mobile", "PlayStation", "Xbox", "Switch"};
constexpr std::array genres{"Action", "RPG", "Shooter", "Puzzle", "Strategy", "Racing"};
constexpr std::array technologies{"Unreal Engine", "Unity",   "Godot",    "C++",     "C#",
                                  "Python",        "Lua",     "Vulkan",   "DirectX", "Houdini",
                                  "Maya",          "Blender", "Perforce", "AWS",     "Wwise"};
constexpr std::array cities{"Montreal", "Los Angeles", "Stockholm", "Helsinki", "Tokyo",
                            "London",   "Austin",      "Warsaw",    "Seattle",  "Remote"};
constexpr std::array studio_words{"Ember",  "Northwind", "Pixel", "Iron",     "Lantern", "Blue Fox",
                                  "Quasar", "Harbor",    "Maple", "Obsidian", "Nimbus",  "Vertex"};
constexpr std::array studio_suffixes{"Games", "Studios", "Interactive", "Entertainment"};

std::string pick(std::mt19937& random, const auto& list) {
  return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
}

Outcome insert(Connection& connection, std::string_view sql, const auto&... values) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  return statement->bind_all(values...).run();
}

}  // namespace

Outcome seed_workspace(const std::filesystem::path& data_dir, int jobs) {
  if (auto ready = ensure_private_directory(data_dir); !ready) return ready;
  auto database = Database::open(data_dir / "korvane.db", 1);
  if (!database) return fail(database.error());
  if (auto migrated = (*database)->read([](Connection& c) { return migrate(c); }); !migrated) {
    return migrated;
  }
  return (*database)->write([&](Connection& connection) -> Outcome {
    std::mt19937 random(42);
    const auto now = now_iso8601();
    const int studios = std::max(1, jobs / 40);
    for (int s = 0; s < studios; ++s) {
      const auto name =
          fmt::format("{} {} {}", pick(random, studio_words), pick(random, studio_suffixes), s);
      const nlohmann::json data{
          {"technologies", {pick(random, technologies), pick(random, technologies)}},
          {"description", "Independent studio making " + pick(random, roles)}};
      if (auto done =
              insert(connection,
                     "INSERT INTO studios (id, name, type, location, data, created_at, "
                     "updated_at) VALUES (?1, ?2, 'Indie', ?3, ?4, ?5, ?5)",
                     fmt::format("studio-{}", s), name, pick(random, cities), data.dump(), now);
          !done) {
        return done;
      }
    }
    for (int j = 0; j < jobs; ++j) {
      const auto level_index = std::uniform_int_distribution<std::size_t>(0, levels.size() - 1)(random);
      const std::string level = levels[level_index];
      const auto role = pick(random, roles);
      const auto title = level.empty() ? role : level + " " + role;
      const auto studio = std::uniform_int_distribution<int>(0, studios - 1)(random);
      const nlohmann::json data{
          {"description",
           fmt::format("Join our team as a {} working with {} and {} on an "
                       "unannounced title. You will ship features end to end.",
                       title, pick(random, technologies), pick(random, technologies))},
          {"technologies", {pick(random, technologies), pick(random, technologies)}},
          {"requirements", {pick(random, technologies)}},
          {"platforms", {pick(random, platforms), pick(random, platforms)}},
          {"gameGenres", {pick(random, genres)}},
          {"tags", {"games", pick(random, cities)}}};
      if (auto done = insert(connection,
                             "INSERT INTO jobs (id, title, company, location, remote, studio_id, "
                             "experience_level, studio_type, source, url, posted_date, data, "
                             "created_at, updated_at) VALUES "
                             "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'greenhouse', ?9, ?10, ?11, ?10, ?10)",
                             fmt::format("job-{}", j), title, fmt::format("Studio {}", studio),
                             pick(random, cities), j % 3 == 0, fmt::format("studio-{}", studio),
                             level_values[level_index], j % 4 == 0 ? "AAA" : "Indie",
                             fmt::format("https://boards.greenhouse.io/studio{}/jobs/{}", studio, j),
                             now, data.dump());
          !done) {
        return done;
      }
      if (j % 25 == 0) {
        if (auto done =
                insert(connection, "INSERT INTO saved_jobs (job_id, saved_at) VALUES (?1, ?2)",
                       fmt::format("job-{}", j), now);
            !done) {
          return done;
        }
      }
    }
    const nlohmann::json profile{{"name", "Bench User"},
                                 {"currentRole", "Gameplay Programmer"},
                                 {"technicalSkills", {"C++", "Unreal Engine"}}};
    if (auto done = insert(connection,
                           "INSERT OR REPLACE INTO user_profile (id, data, created_at, updated_at) "
                           "VALUES ('default', ?1, ?2, ?2)",
                           profile.dump(), now);
        !done) {
      return done;
    }
    for (int r = 0; r < 5; ++r) {
      if (auto done =
              insert(connection,
                     "INSERT INTO resumes (id, name, data, created_at, updated_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?4)",
                     fmt::format("resume-{}", r), fmt::format("Resume variant {}", r),
                     nlohmann::json{{"summary", "Unreal Engine gameplay programmer"}}.dump(), now);
          !done) {
        return done;
      }
    }
    return {};
  });
}

}  // namespace korvane::server::bench
