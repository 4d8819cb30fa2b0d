// Entry of the desktop host: preflight, build the window application, run it.

#include <filesystem>
#include <iostream>

#include "app/application.hpp"
#include "platform/system.hpp"
#include "shell/asset_server.hpp"
#include "startup/local_stack.hpp"
#include "startup/process_manager.hpp"
#include "startup/startup_report.hpp"
#include "startup/webview_runtime.hpp"

namespace desktop = korvane::desktop;

namespace {

// The folder of the running executable, where gen/runtime lies in a packaged copy.
korvane::desktop::Result<std::filesystem::path> resource_dir(desktop::platform::System& system) {
  auto executable = system.executable_path();
  if (!executable) return std::unexpected(executable.error());
  return executable->parent_path();
}

}  // namespace

int main() {
  const desktop::Console console{std::cout, std::cerr};
  desktop::ProcessManager processes(console);
  auto system = desktop::platform::make_system();

  if (auto preflight = desktop::ensure_webview_runtime(*system); !preflight) {
    desktop::report_startup_failure_cause(
        *system, *system, console, desktop::FailureKind::preflight, preflight.error().message);
    return 0;
  }

  // Launched before the window is built, so that the server starts while the web view does;
  // the setup hook then waits for it. Dropped unanswered (no window could be built), it stops
  // the server it started.
  const desktop::LocalStackContext stack_context{
      .system = *system,
      .processes = processes,
      .console = console,
      .build_source_dir = KORVANE_DESKTOP_SOURCE_DIR,
  };
  auto launched = desktop::launch_local_stack(stack_context, resource_dir(*system));

  // Filled in once the local stack has started; only this window's pages carry them.
  desktop::shell::EntryPageValues entry_values;
  desktop::app::AppSpec spec;
  spec.serve = [&](std::string_view host, std::string_view path) {
    return desktop::shell::serve_asset(desktop::shell::embedded_assets(), host, path, entry_values);
  };
  spec.setup = [&](desktop::app::AppHandle& app) -> desktop::Status {
    auto started = desktop::await_local_stack(std::move(launched), stack_context, app.dialogs());
    if (!started) return std::unexpected(started.error());
    entry_values.setup_token = std::move(started->window_setup_token);
    return {};
  };
  spec.on_run_event = [&](desktop::app::AppHandle&, desktop::app::RunEvent) { processes.stop(); };

  auto app = desktop::app::build_app(std::move(spec), *system);
  if (!app) {
    desktop::report_startup_failure_cause(*system, *system, console, desktop::FailureKind::builder,
                                          app.error().message);
    processes.stop();  // a development stack launched above
    return 0;
  }
  return (*app)->run();
}
