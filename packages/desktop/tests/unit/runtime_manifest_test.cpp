#include "stack/runtime_manifest.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_system.hpp"
#include "text/utf8.hpp"

namespace korvane::desktop {
namespace {

constexpr std::string_view kValid = R"({
  "serverExecutable": "bin/korvane-server",
  "scriptRunnerExecutable": "bin/korvane-runner",
  "scraperDir": "scrapers",
  "serverHost": "127.0.0.1",
  "serverPort": 3000,
  "corsOrigins": ["korvane://localhost", "http://127.0.0.1:3001"]
})";

TEST(RuntimeManifest, ReadsEveryField) {
  auto manifest = parse_runtime_manifest(R"({
    "serverExecutable": "bin/s", "scriptRunnerExecutable": "bin/r",
    "scriptRunnerEntrypoint": "runner/main.js", "webviewBootstrapperExecutable": "bin/wv.exe",
    "scraperDir": "scrapers", "serverHost": "localhost", "serverPort": 65535,
    "corsOrigins": ["a", "b\u00e9"], "somethingNew": {"nested": [1, 2.5, null]}
  })");
  ASSERT_TRUE(manifest) << manifest.error().message;
  EXPECT_EQ(manifest->server_executable, "bin/s");
  EXPECT_EQ(manifest->script_runner_executable, "bin/r");
  EXPECT_EQ(manifest->script_runner_entrypoint, "runner/main.js");
  EXPECT_EQ(manifest->webview_bootstrapper_executable, "bin/wv.exe");
  EXPECT_EQ(manifest->scraper_dir, "scrapers");
  EXPECT_EQ(manifest->server_host, "localhost");
  EXPECT_EQ(manifest->server_port, 65535);
  EXPECT_EQ(manifest->cors_origins, (std::vector<std::string>{"a", "b\xC3\xA9"}));
}

TEST(RuntimeManifest, OptionalKeysMayBeAbsent) {
  auto manifest = parse_runtime_manifest(kValid);
  ASSERT_TRUE(manifest) << manifest.error().message;
  EXPECT_FALSE(manifest->script_runner_entrypoint);
  EXPECT_FALSE(manifest->webview_bootstrapper_executable);
  EXPECT_EQ(manifest->server_port, 3000);
}

std::string with(std::string_view key_and_value_line, std::string_view replaced_key) {
  // Rebuilds the valid manifest with one line replaced (or removed when empty).
  std::string text;
  std::size_t start = 0;
  const std::string view(kValid);
  while (start < view.size()) {
    auto end = view.find('\n', start);
    if (end == std::string::npos) end = view.size();
    std::string line = view.substr(start, end - start);
    if (line.find("\"" + std::string(replaced_key) + "\"") != std::string::npos) {
      line = std::string(key_and_value_line);
      if (!line.empty() && view.substr(start, end - start).ends_with(',')) line += ",";
    }
    if (!line.empty()) text += line + "\n";
    start = end + 1;
  }
  return text;
}

TEST(RuntimeManifest, RejectsWithTheKeyOrPlaceNamed) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {with(R"(  "serverPort": 70000)", "serverPort"),
       "invalid value for `serverPort`: expected an integer from 0 to 65535 at line 6 column 17"},
      {with(R"(  "serverPort": -1)", "serverPort"),
       "invalid value for `serverPort`: expected an integer from 0 to 65535 at line 6 column 17"},
      {with(R"(  "serverPort": "3000")", "serverPort"),
       "invalid value for `serverPort`: expected an integer from 0 to 65535 at line 6 column 17"},
      {with(R"(  "serverPort": 3000.0)", "serverPort"),
       "invalid value for `serverPort`: expected an integer from 0 to 65535 at line 6 column 17"},
      {with(R"(  "serverHost": 127)", "serverHost"),
       "invalid value for `serverHost`: expected a string at line 5 column 17"},
      {with(R"(  "corsOrigins": ["a", 2])", "corsOrigins"),
       "invalid value for `corsOrigins`: expected an array of strings at line 7 column 24"},
      {with(R"(  "corsOrigins": "a")", "corsOrigins"),
       "invalid value for `corsOrigins`: expected an array of strings at line 7 column 18"},
      {with("", "scraperDir"), "missing required key `scraperDir`"},
      {with("", "serverExecutable"), "missing required key `serverExecutable`"},
      {R"({"serverExecutable": "a", "serverExecutable": "b"})",
       "duplicate key `serverExecutable` at line 1 column 27"},
      {"[1, 2]", "expected a JSON object at line 1 column 1"},
      {"{\"serverExecutable\": \"a\",\n  }", "key must be a string at line 2 column 3"},
      {"{\"a\": 1} x", "trailing characters at line 1 column 10"},
      {"{\"a\": \"unterminated", "EOF while parsing a string at line 1 column 20"},
      {"{\"a\": tru}", "expected value at line 1 column 7"},
      {"", "EOF while parsing a value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto manifest = parse_runtime_manifest(c.text);
    ASSERT_FALSE(manifest) << c.text;
    EXPECT_EQ(manifest.error().message, c.error) << c.text;
  }
}

TEST(RuntimeManifest, MissingLastKeyIsReported) {
  auto manifest = parse_runtime_manifest(R"({"serverExecutable": "s",
    "scriptRunnerExecutable": "r", "scraperDir": "d", "serverHost": "h", "serverPort": 1})");
  ASSERT_FALSE(manifest);
  EXPECT_EQ(manifest.error().message, "missing required key `corsOrigins`");
}

TEST(RuntimeManifest, ReadingWrapsParseErrorsAndRejectsInvalidUtf8) {
  testing::FakeSystem system;
  system.files["/r/ok.json"] = std::string(kValid);
  system.files["/r/bad.json"] = "{\"serverPort\": 1";
  system.files["/r/latin1.json"] = "{\"serverHost\": \"caf\xE9\"}";

  EXPECT_TRUE(read_runtime_manifest(system, "/r/ok.json"));
  EXPECT_EQ(read_runtime_manifest(system, "/r/bad.json").error().message,
            "Unable to parse desktop runtime manifest: EOF while parsing an object at line 1 "
            "column 17");
  EXPECT_EQ(read_runtime_manifest(system, "/r/latin1.json").error().message,
            "stream did not contain valid UTF-8");
  EXPECT_EQ(read_runtime_manifest(system, "/r/missing.json").error().message, "No such file");
}

TEST(RuntimeManifest, PathsJoinOntoTheRuntimeFolder) {
  const struct {
    std::string value;
    std::string resolved;
  } cases[] = {
      {"bin/korvane-server", "/opt/k/gen/runtime/bin/korvane-server"},
      {"./scrapers", "/opt/k/gen/runtime/./scrapers"},
      {"../shared/runner", "/opt/k/gen/runtime/../shared/runner"},
      {"/usr/bin/server", "/usr/bin/server"},
      {"bin/José/korvane-server", "/opt/k/gen/runtime/bin/José/korvane-server"},
      {"ランタイム/サーバー", "/opt/k/gen/runtime/ランタイム/サーバー"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::path_to_utf8(resolve_runtime_path("/opt/k/gen/runtime", c.value)), c.resolved)
        << c.value;
  }
}

}  // namespace
}  // namespace korvane::desktop
