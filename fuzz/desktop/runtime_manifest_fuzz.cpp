// The desktop host's runtime manifest: any bytes in gen/runtime/manifest.json must give a
// manifest or one error message, never a crash (the host reads the file before its window).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../property.hpp"
#include "stack/json_reader.hpp"
#include "stack/runtime_manifest.hpp"

using namespace korvane::desktop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto document = json::parse(text);
  const auto manifest = parse_runtime_manifest(text);
  if (!manifest) {
    must(!manifest.error().message.empty(), "a refused manifest says why");
    return 0;
  }
  must(document.has_value(), "an accepted manifest is valid JSON");
  for (const auto& value : {manifest->server_executable, manifest->script_runner_executable,
                            manifest->scraper_dir}) {
    (void)resolve_runtime_path("/opt/korvane/gen/runtime", value);
  }
  return 0;
}
