#include "stack/runtime_manifest.hpp"

#include <charconv>

#include "stack/json_reader.hpp"
#include "text/utf8.hpp"

namespace korvane::desktop {
namespace {

using json::Value;

std::unexpected<Error> invalid(std::string_view key, std::string_view expected,
                               const Value& value) {
  return fail("invalid value for `" + std::string(key) + "`: expected " + std::string(expected) +
              json::describe(value.position));
}

Result<std::optional<std::string>> optional_string(const Value& object, std::string_view key) {
  const Value* value = object.find(key);
  if (value == nullptr || value->type == Value::Type::null) return std::optional<std::string>{};
  if (value->type != Value::Type::string) return invalid(key, "a string", *value);
  return std::optional(value->text);
}

Result<std::string> required_string(const Value& object, std::string_view key) {
  auto value = optional_string(object, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return fail("missing required key `" + std::string(key) + "`");
  return std::move(**value);
}

Result<std::uint16_t> required_port(const Value& object, std::string_view key) {
  const Value* value = object.find(key);
  if (value == nullptr) return fail("missing required key `" + std::string(key) + "`");
  constexpr std::string_view kExpected = "an integer from 0 to 65535";
  if (!value->is_integer_literal()) return invalid(key, kExpected, *value);
  std::uint16_t port = 0;
  const auto& text = value->text;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return invalid(key, kExpected, *value);
  }
  return port;
}

Result<std::vector<std::string>> required_strings(const Value& object, std::string_view key) {
  const Value* value = object.find(key);
  if (value == nullptr) return fail("missing required key `" + std::string(key) + "`");
  if (value->type != Value::Type::array) return invalid(key, "an array of strings", *value);
  std::vector<std::string> strings;
  for (const auto& item : value->items) {
    if (item.type != Value::Type::string) return invalid(key, "an array of strings", item);
    strings.push_back(item.text);
  }
  return strings;
}

template <class T>
Status assign(T& field, Result<T> value) {
  if (!value) return std::unexpected(value.error());
  field = std::move(*value);
  return {};
}

}  // namespace

Result<PackagedRuntimeManifest> parse_runtime_manifest(std::string_view text) {
  auto document = json::parse(text);
  if (!document) return std::unexpected(document.error());
  if (document->type != Value::Type::object) {
    return fail("expected a JSON object" + json::describe(document->position));
  }
  const Value& root = *document;

  PackagedRuntimeManifest manifest;
  // In the order of the record, so that the first problem is the one reported.
  const Status steps[] = {
      assign(manifest.server_executable, required_string(root, "serverExecutable")),
      assign(manifest.script_runner_executable, required_string(root, "scriptRunnerExecutable")),
      assign(manifest.script_runner_entrypoint, optional_string(root, "scriptRunnerEntrypoint")),
      assign(manifest.webview_bootstrapper_executable,
             optional_string(root, "webviewBootstrapperExecutable")),
      assign(manifest.scraper_dir, required_string(root, "scraperDir")),
      assign(manifest.server_host, required_string(root, "serverHost")),
      assign(manifest.server_port, required_port(root, "serverPort")),
      assign(manifest.cors_origins, required_strings(root, "corsOrigins")),
  };
  for (const auto& step : steps) {
    if (!step) return std::unexpected(step.error());
  }
  return manifest;
}

Result<PackagedRuntimeManifest> read_runtime_manifest(const platform::System& system,
                                                      const std::filesystem::path& path) {
  auto text = system.read_file(path);
  if (!text) return std::unexpected(text.error());
  if (!text::is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
  auto manifest = parse_runtime_manifest(*text);
  if (!manifest) {
    return fail("Unable to parse desktop runtime manifest: " + manifest.error().message);
  }
  return manifest;
}

std::filesystem::path resolve_runtime_path(const std::filesystem::path& runtime_dir,
                                           std::string_view value) {
  return runtime_dir / text::path_from_utf8(value);
}

}  // namespace korvane::desktop
