#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system.hpp"
#include "startup/console.hpp"

namespace korvane::desktop {

enum class FailureKind {
  preflight,  // before the application is built
  builder,    // building the application failed
  setup,      // the setup hook failed
};

// The kind as written on the first line of a start-up log record.
std::string_view failure_kind_text(FailureKind kind);

// The message shown, logged and printed for a failure with the given cause.
std::string compose_failure_message(FailureKind kind, std::string_view cause);

// The failure message plus, when the record was written, where the log is.
std::string failure_dialog_text(std::string_view failure_message,
                                const std::optional<std::filesystem::path>& log_path);

// One record in the start-up log, the message on standard error, then a modal error
// dialog; returns once the dialog has been dismissed.
void report_startup_failure(const platform::System& system, platform::Dialogs& dialogs,
                            const Console& console, FailureKind kind,
                            std::string_view failure_message);

// report_startup_failure with the failure message composed from `cause`.
void report_startup_failure_cause(const platform::System& system, platform::Dialogs& dialogs,
                                  const Console& console, FailureKind kind, std::string_view cause);

}  // namespace korvane::desktop
