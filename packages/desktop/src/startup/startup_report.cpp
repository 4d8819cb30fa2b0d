#include "startup/startup_report.hpp"

#include "startup/startup_log.hpp"
#include "text/utf8.hpp"

namespace korvane::desktop {
namespace {

constexpr std::string_view kCouldNotStart = "Korvane could not start.\n\n";
constexpr std::string_view kSixtyFourBitNote =
    "\n\nWindows desktop releases are 64-bit only. If this machine is running 32-bit Windows, "
    "the app will not launch.";
constexpr std::string_view kBuilderPrefix = "Korvane desktop host failed to initialize: ";

}  // namespace

std::string_view failure_kind_text(FailureKind kind) {
  switch (kind) {
    case FailureKind::preflight:
      return "startup preflight failure";
    case FailureKind::builder:
      return "builder failure";
    case FailureKind::setup:
      return "startup failure";
  }
  return "startup failure";
}

std::string compose_failure_message(FailureKind kind, std::string_view cause) {
  if (kind == FailureKind::builder) return std::string(kBuilderPrefix) + std::string(cause);
  return std::string(kCouldNotStart) + std::string(cause) + std::string(kSixtyFourBitNote);
}

std::string failure_dialog_text(std::string_view failure_message,
                                const std::optional<std::filesystem::path>& log_path) {
  std::string text(failure_message);
  if (log_path) text += "\n\nStartup log: " + text::path_to_utf8(*log_path);
  return text;
}

void report_startup_failure(const platform::System& system, platform::Dialogs& dialogs,
                            const Console& console, FailureKind kind,
                            std::string_view failure_message) {
  const auto log_path = write_startup_log(system, failure_kind_text(kind), failure_message);
  console.print_error(failure_message);
  dialogs.show(platform::DialogRequest{
      .title = "Korvane failed to start",
      .text = failure_dialog_text(failure_message, log_path),
      .icon = platform::MessageIcon::error,
      .buttons = platform::MessageButtons::ok,
  });
}

void report_startup_failure_cause(const platform::System& system, platform::Dialogs& dialogs,
                                  const Console& console, FailureKind kind,
                                  std::string_view cause) {
  report_startup_failure(system, dialogs, console, kind, compose_failure_message(kind, cause));
}

}  // namespace korvane::desktop
