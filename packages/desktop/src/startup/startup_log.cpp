#include "startup/startup_log.hpp"

#include <fstream>
#include <system_error>

#include "text/utf8.hpp"

namespace korvane::desktop {
namespace {

constexpr std::string_view kUnavailable = "<unavailable>";

std::string_view or_unavailable(const std::optional<std::string>& value) {
  return value ? std::string_view(*value) : kUnavailable;
}

}  // namespace

std::filesystem::path startup_log_path(const platform::System& system) {
  const auto local_app_data = system.env("LOCALAPPDATA");
  const std::filesystem::path base =
      local_app_data ? text::path_from_utf8(*local_app_data) : system.temp_dir();
  return base / "Korvane" / "logs" / "desktop-startup.log";
}

std::string format_startup_log_record(const StartupLogRecord& record) {
  std::string text;
  text += '[';
  text += std::to_string(record.unix_time_seconds < 0 ? 0 : record.unix_time_seconds);
  text += "] ";
  text += record.kind;
  text += "\nos=";
  text += record.os;
  text += "\narch=";
  text += record.arch;
  text += "\nexe=";
  text += or_unavailable(record.executable);
  text += "\nprocessor_architecture=";
  text += or_unavailable(record.processor_architecture);
  text += "\nprocessor_architecture_wow64=";
  text += or_unavailable(record.processor_architecture_wow64);
  text += "\nmessage=";
  text += record.message;
  text += "\n\n";
  return text;
}

std::optional<std::filesystem::path> write_startup_log(const platform::System& system,
                                                       std::string_view kind,
                                                       std::string_view message) {
  const auto path = startup_log_path(system);
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return std::nullopt;
  std::ofstream file(path, std::ios::app | std::ios::binary);
  if (!file) return std::nullopt;

  const auto executable = system.executable_path();
  const StartupLogRecord record{
      .unix_time_seconds = system.unix_time_seconds(),
      .kind = kind,
      .os = system.target_os(),
      .arch = system.target_arch(),
      .executable = executable ? std::optional(text::path_to_utf8(*executable)) : std::nullopt,
      .processor_architecture = system.env("PROCESSOR_ARCHITECTURE"),
      .processor_architecture_wow64 = system.env("PROCESSOR_ARCHITEW6432"),
      .message = message,
  };
  // A failed write leaves whatever part was written; there is nobody to tell.
  file << format_startup_log_record(record);
  return path;
}

}  // namespace korvane::desktop
