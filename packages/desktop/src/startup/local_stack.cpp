#include "startup/local_stack.hpp"

#include "stack/dev_stack.hpp"
#include "stack/packaged_stack.hpp"
#include "startup/startup_report.hpp"

namespace korvane::desktop {
namespace {

Result<StartedStack> start_in_detected_mode(const LocalStackContext& context,
                                            const Result<std::filesystem::path>& resource_dir) {
  if (!resource_dir) {
    return fail("Unable to resolve desktop runtime manifest path: " + resource_dir.error().message);
  }
  const auto manifest_path = *resource_dir / "gen" / "runtime" / "manifest.json";
  std::error_code error;
  // An entry that cannot be queried counts as absent.
  if (std::filesystem::exists(manifest_path, error)) {
    return start_packaged_stack(context.system, context.processes, context.console, manifest_path);
  }
  return start_dev_stack(context.system, context.processes, context.console,
                         context.build_source_dir);
}

}  // namespace

Result<StartedStack> start_local_stack(const LocalStackContext& context,
                                       const Result<std::filesystem::path>& resource_dir) {
  auto started = start_in_detected_mode(context, resource_dir);
  if (!started) {
    report_startup_failure_cause(context.system, context.window_dialogs, context.console,
                                 FailureKind::setup, started.error().message);
  }
  return started;
}

}  // namespace korvane::desktop
