#pragma once

// The small web-view application framework the host stands on: one window whose web
// view shows the embedded client through a custom scheme, a setup hook that runs once the
// window exists, run events on the way out, and window-modal message dialogs.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/system.hpp"
#include "shell/app_config.hpp"
#include "shell/asset_server.hpp"

namespace korvane::desktop::app {

enum class RunEvent { exit_requested, exit };

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Message dialogs modal to the main window.
  virtual platform::Dialogs& dialogs() = 0;
};

struct AppSpec {
  shell::WindowConfig window = shell::kMainWindow;
  std::function<shell::SchemeResponse(std::string_view host, std::string_view path)> serve;
  // Runs once, on a thread of its own, while the window's page loads; the page's requests
  // that need it wait for it. A failure ends the application without run events.
  std::function<Status(AppHandle&)> setup;
  std::function<void(AppHandle&, RunEvent)> on_run_event;
};

class App {
 public:
  virtual ~App() = default;
  // Runs the event loop until the window is closed; the process exit status.
  virtual int run() = 0;
};

// Fails when no window can be created (no display, unusable profile folder).
Result<std::unique_ptr<App>> build_app(AppSpec spec, platform::System& system);

}  // namespace korvane::desktop::app
