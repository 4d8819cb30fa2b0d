// Entry of the desktop host: preflight, build the window application, run it.

#include <iostream>

#include "app/application.hpp"
#include "platform/system.hpp"
#include "shell/asset_server.hpp"
#include "startup/local_stack.hpp"
#include "startup/process_manager.hpp"
#include "startup/startup_report.hpp"
#include "startup/webview_runtime.hpp"

namespace desktop = korvane::desktop;

int main() {
  const desktop::Console console{std::cout, std::cerr};
  desktop::ProcessManager processes(console);
  auto system = desktop::platform::make_system();

  if (auto preflight = desktop::ensure_webview_runtime(*system); !preflight) {
    desktop::report_startup_failure_cause(
        *system, *system, console, desktop::FailureKind::preflight, preflight.error().message);
    return 0;
  }

  // Filled in once the local stack has started; only this window's pages carry them.
  desktop::shell::EntryPageValues entry_values;
  desktop::app::AppSpec spec;
  spec.serve = [&](std::string_view host, std::string_view path) {
    return desktop::shell::serve_asset(desktop::shell::embedded_assets(), host, path, entry_values);
  };
  spec.setup = [&](desktop::app::AppHandle& app) -> desktop::Status {
    auto started = desktop::start_local_stack(
        desktop::LocalStackContext{
            .system = *system,
            .window_dialogs = app.dialogs(),
            .processes = processes,
            .console = console,
            .build_source_dir = KORVANE_DESKTOP_SOURCE_DIR,
        },
        app.resource_dir());
    if (!started) return std::unexpected(started.error());
    entry_values.setup_token = std::move(started->window_setup_token);
    return {};
  };
  spec.on_run_event = [&](desktop::app::AppHandle&, desktop::app::RunEvent) { processes.stop(); };

  auto app = desktop::app::build_app(std::move(spec), *system);
  if (!app) {
    desktop::report_startup_failure_cause(*system, *system, console, desktop::FailureKind::builder,
                                          app.error().message);
    return 0;
  }
  return (*app)->run();
}
