#include "startup/local_stack.hpp"

#include "stack/dev_stack.hpp"
#include "stack/packaged_stack.hpp"
#include "startup/startup_report.hpp"

namespace korvane::desktop {

Result<LaunchedStack> launch_local_stack(const LocalStackContext& context,
                                         const Result<std::filesystem::path>& resource_dir) {
  if (!resource_dir) {
    return fail("Unable to resolve desktop runtime manifest path: " + resource_dir.error().message);
  }
  const auto manifest_path = *resource_dir / "gen" / "runtime" / "manifest.json";
  std::error_code error;
  // An entry that cannot be queried counts as absent.
  if (std::filesystem::exists(manifest_path, error)) {
    return launch_packaged_stack(context.system, context.processes, context.console, manifest_path);
  }
  return launch_dev_stack(context.system, context.processes, context.console,
                          context.build_source_dir);
}

Result<StartedStack> await_local_stack(Result<LaunchedStack> launched,
                                       const LocalStackContext& context,
                                       platform::Dialogs& window_dialogs) {
  auto started =
      launched ? launched->wait() : Result<StartedStack>(std::unexpected(launched.error()));
  if (!started) {
    report_startup_failure_cause(context.system, window_dialogs, context.console,
                                 FailureKind::setup, started.error().message);
  }
  return started;
}

}  // namespace korvane::desktop
