#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system.hpp"

namespace korvane::desktop {

// {base}/Korvane/logs/desktop-startup.log, where {base} is LOCALAPPDATA when set (used
// unchanged, even when empty) and the temporary folder otherwise.
std::filesystem::path startup_log_path(const platform::System& system);

struct StartupLogRecord {
  std::int64_t unix_time_seconds;
  std::string_view kind;
  std::string_view os;
  std::string_view arch;
  std::optional<std::string> executable;
  std::optional<std::string> processor_architecture;
  std::optional<std::string> processor_architecture_wow64;
  std::string_view message;
};

std::string format_startup_log_record(const StartupLogRecord& record);

// Appends one record; the log's path when the file could be opened, nothing otherwise.
std::optional<std::filesystem::path> write_startup_log(const platform::System& system,
                                                       std::string_view kind,
                                                       std::string_view message);

}  // namespace korvane::desktop
