#include "startup/webview_runtime.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/fake_system.hpp"
#include "fakes/temp_folder.hpp"

namespace korvane::desktop {
namespace {

using testing::FakeSystem;

constexpr std::string_view kKeyPrefixes[] = {
    "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\",
    "HKLM\\SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\",
    "HKCU\\SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\",
};
constexpr std::string_view kClient = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::string reg_answer(std::string_view pv_line) {
  return "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\" +
         std::string(kClient) + "\r\n" + std::string(pv_line) + "\r\n\r\n";
}

TEST(RegOutput, FindsTheVersionOfTheFirstPvLine) {
  const struct {
    std::string output;
    std::optional<std::string> version;
  } cases[] = {
      {reg_answer("    pv    REG_SZ    131.0.2903.86"), "131.0.2903.86"},
      {reg_answer("\tpv\tREG_SZ\t1.0  beta   2 "), "1.0 beta 2"},
      {reg_answer("    pv    REG_SZ"), std::nullopt},
      {reg_answer("    pv    REG_SZ    "), std::nullopt},
      {reg_answer("    location    REG_SZ    C:\\x"), std::nullopt},
      {"pvx REG_SZ 9\n", "9"},  // begins with "pv", as reg's own lines never do otherwise
      {"    pv    REG_SZ\n    pv    REG_SZ    2.0\n", "2.0"},
      {"", std::nullopt},
      {"pv REG_SZ 1.0", "1.0"},  // no final line break
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_registry_version(c.output), c.version) << c.output;
  }
}

// Plays `reg`: answers for the keys in `versions` (index into kKeyPrefixes), fails others.
void play_reg(FakeSystem& system, std::map<int, std::string> pv_lines) {
  system.reg = [pv_lines](const std::vector<std::string>& args) -> Result<platform::CapturedRun> {
    for (const auto& [index, line] : pv_lines) {
      if (args.at(1) == std::string(kKeyPrefixes[index]) + std::string(kClient)) {
        return platform::CapturedRun{{0, false}, reg_answer(line)};
      }
    }
    return platform::CapturedRun{{1, false}, "ERROR: The system was unable to find the key"};
  };
}

TEST(WebViewRuntime, ConsultsTheThreeKeysInOrderAndStopsAtTheFirstVersion) {
  FakeSystem system;
  play_reg(system, {{2, "    pv    REG_SZ    120.0.1"}});
  EXPECT_TRUE(is_webview_runtime_installed(system));
  ASSERT_EQ(system.reg_runs.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(
        system.reg_runs[i],
        (std::vector<std::string>{
            "reg", "query", std::string(kKeyPrefixes[i]) + std::string(kClient), "/v", "pv"}));
  }

  FakeSystem first;
  play_reg(first, {{0, "    pv    REG_SZ    1"}, {2, "    pv    REG_SZ    2"}});
  EXPECT_TRUE(is_webview_runtime_installed(first));
  EXPECT_EQ(first.reg_runs.size(), 1u);
}

TEST(WebViewRuntime, AnEmptyVersionFallsThroughToTheNextKey) {
  FakeSystem system;
  play_reg(system, {{0, "    pv    REG_SZ"}, {1, "    pv    REG_SZ    3.1"}});
  EXPECT_TRUE(is_webview_runtime_installed(system));
  EXPECT_EQ(system.reg_runs.size(), 2u);
}

TEST(WebViewRuntime, NotInstalledWhenRegCannotRunOrFindsNothing) {
  FakeSystem missing_reg;
  EXPECT_FALSE(is_webview_runtime_installed(missing_reg));
  FakeSystem no_keys;
  play_reg(no_keys, {});
  EXPECT_FALSE(is_webview_runtime_installed(no_keys));
  EXPECT_EQ(no_keys.reg_runs.size(), 3u);
}

TEST(EnsureWebViewRuntime, ALinkedRuntimeNeedsNoCheck) {
  FakeSystem system;
  system.runtime_linked = true;
  EXPECT_TRUE(ensure_webview_runtime(system));
  EXPECT_TRUE(system.reg_runs.empty());
}

TEST(EnsureWebViewRuntime, AnInstalledRuntimeReadsNothingElse) {
  FakeSystem system;
  system.executable = std::unexpected(Error{ErrorKind::other, "must not be asked"});
  play_reg(system, {{1, "    pv    REG_SZ    9"}});
  EXPECT_TRUE(ensure_webview_runtime(system));
  EXPECT_TRUE(system.dialogs.empty());
}

class EnsureWithBundledInstaller : public ::testing::Test {
 protected:
  TempFolder folder;
  FakeSystem system;
  std::filesystem::path runtime = folder.path() / "gen" / "runtime";
  std::filesystem::path installer = runtime / "bin" / "MicrosoftEdgeWebview2Setup.exe";

  void SetUp() override {
    std::filesystem::create_directories(installer.parent_path());
    std::ofstream(installer) << "installer";
    system.executable = folder.path() / "korvane.exe";
    manifest(R"("webviewBootstrapperExecutable": "bin/MicrosoftEdgeWebview2Setup.exe",)");
    play_reg(system, {});
  }

  void manifest(std::string_view extra) {
    const auto text = std::string("{") + std::string(extra) +
                      R"("serverExecutable": "s", "scriptRunnerExecutable": "r",
                         "scraperDir": "d", "serverHost": "127.0.0.1", "serverPort": 3000,
                         "corsOrigins": []})";
    system.files[runtime / "manifest.json"] = text;
    std::ofstream(runtime / "manifest.json") << text;
  }

  std::string cause() {
    auto result = ensure_webview_runtime(system);
    return result ? "" : result.error().message;
  }
};

constexpr std::string_view kMissingRuntime =
    "Microsoft Edge WebView2 Runtime is required to start Korvane. Use the Korvane setup "
    "installer or place the bundled WebView2 bootstrapper under gen\\runtime\\bin next to the "
    "portable executable.";

TEST_F(EnsureWithBundledInstaller, DecliningTheInstallerStartsNothing) {
  system.answers = {platform::MessageAnswer::no};
  EXPECT_EQ(cause(), "Microsoft Edge WebView2 Runtime installation was declined.");
  EXPECT_TRUE(system.spawned.empty());
  ASSERT_EQ(system.dialogs.size(), 1u);
  EXPECT_EQ(system.dialogs[0].title, "Install WebView2 Runtime");
  EXPECT_EQ(system.dialogs[0].icon, platform::MessageIcon::warning);
  EXPECT_EQ(system.dialogs[0].buttons, platform::MessageButtons::yes_no);
  EXPECT_EQ(system.dialogs[0].text,
            "Korvane requires Microsoft Edge WebView2 Runtime to open the desktop app.\n\n"
            "Select Yes to run the bundled installer now.\n\nInstaller: " +
                installer.string());
}

TEST_F(EnsureWithBundledInstaller, RunsTheInstallerAndChecksAgain) {
  system.answers = {platform::MessageAnswer::yes};
  system.next_child = {.exits_with = platform::ExitStatus{0, false}};
  int runs = 0;
  system.reg = [&](const std::vector<std::string>&) -> Result<platform::CapturedRun> {
    // Missing under all three keys before the installer, present afterwards.
    return platform::CapturedRun{{++runs > 3 ? 0 : 1, false}, reg_answer("  pv  REG_SZ  1.2")};
  };
  EXPECT_EQ(cause(), "");
  ASSERT_EQ(system.spawned.size(), 1u);
  EXPECT_EQ(system.spawned[0].program, installer);
  EXPECT_EQ(system.spawned[0].args, std::vector<std::string>{"/install"});
  EXPECT_FALSE(system.spawned[0].null_stdin);
  EXPECT_FALSE(system.spawned[0].environment);
  EXPECT_FALSE(system.spawned[0].working_dir);
}

TEST_F(EnsureWithBundledInstaller, InstallerFailuresAreReported) {
  const struct {
    int32_t code;
    std::string cause;
  } cases[] = {
      {1, "Microsoft Edge WebView2 Runtime installer exited with status code 1"},
      {static_cast<int32_t>(0x80070005U),
       "Microsoft Edge WebView2 Runtime installer exited with status code -2147024891"},
      {0,
       "Microsoft Edge WebView2 Runtime is still unavailable after the bundled installer "
       "completed."},
  };
  for (const auto& c : cases) {
    system.answers = {platform::MessageAnswer::yes};
    system.next_child = {.exits_with = platform::ExitStatus{c.code, false}};
    EXPECT_EQ(cause(), c.cause);
  }
  system.answers = {platform::MessageAnswer::yes};
  system.spawn_error = Error{ErrorKind::other, "Access is denied. (os error 5)"};
  EXPECT_EQ(cause(), "Access is denied. (os error 5)");
}

TEST_F(EnsureWithBundledInstaller, MissingPiecesGiveTheMissingRuntimeMessage) {
  manifest("");
  EXPECT_EQ(cause(), kMissingRuntime) << "no bootstrapper key";
  manifest(R"("webviewBootstrapperExecutable": "bin/other.exe",)");
  EXPECT_EQ(cause(), kMissingRuntime) << "no file at the path";
  std::filesystem::remove(runtime / "manifest.json");
  EXPECT_EQ(cause(), kMissingRuntime) << "no manifest";
  EXPECT_TRUE(system.dialogs.empty());
}

TEST_F(EnsureWithBundledInstaller, AnInvalidManifestIsRejectedEvenForUnusedKeys) {
  system.files[runtime / "manifest.json"] =
      R"({"webviewBootstrapperExecutable": "bin/MicrosoftEdgeWebview2Setup.exe"})";
  EXPECT_EQ(cause(),
            "Unable to parse desktop runtime manifest: missing required key "
            "`serverExecutable`");
}

TEST_F(EnsureWithBundledInstaller, ExecutablePathProblems) {
  system.executable = std::unexpected(Error{ErrorKind::other, "No such file (os error 2)"});
  EXPECT_EQ(cause(), "No such file (os error 2)");
  system.executable = std::filesystem::path("korvane.exe");
  EXPECT_EQ(cause(), "Current executable path did not contain a parent directory.");
}

}  // namespace
}  // namespace korvane::desktop
