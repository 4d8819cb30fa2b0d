// Windows preflight: confirms the WebView2 Runtime (offering the bundled installer) and
// reports a failure exactly as the host does before its window exists.

#include <iostream>

#include "platform/system.hpp"
#include "startup/startup_report.hpp"
#include "startup/webview_runtime.hpp"

namespace desktop = korvane::desktop;

int main() {
  const desktop::Console console{std::cout, std::cerr};
  auto system = desktop::platform::make_system();
  if (auto preflight = desktop::ensure_webview_runtime(*system); !preflight) {
    desktop::report_startup_failure_cause(
        *system, *system, console, desktop::FailureKind::preflight, preflight.error().message);
  }
  return 0;
}
