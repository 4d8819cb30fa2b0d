#include "startup/local_stack.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/fake_system.hpp"
#include "fakes/temp_folder.hpp"

namespace korvane::desktop {
namespace {

class LocalStack : public ::testing::Test {
 protected:
  TempFolder folder;
  TempFolder logs;
  testing::FakeSystem system;
  testing::FakeSystem window;  // stands in for the framework's window dialogs
  std::ostringstream out, err;
  Console console{out, err};
  ProcessManager processes{console};

  void SetUp() override {
    system.variables["LOCALAPPDATA"] = logs.path().string();
    // Development mode must not find this checkout.
    system.variables["KOR_WORKSPACE_ROOT"] = (folder.path() / "no-checkout").string();
    system.spawn_error = Error{ErrorKind::other, "No such file or directory (os error 2)"};
  }

  Result<StartedStack> start(Result<std::filesystem::path> resource_dir) {
    const LocalStackContext context{system, processes, console, "/unused"};
    return await_local_stack(launch_local_stack(context, resource_dir), context, window);
  }
  std::filesystem::path manifest() const { return folder.path() / "gen/runtime/manifest.json"; }
};

TEST_F(LocalStack, WithoutAManifestTheDevelopmentStackIsStarted) {
  std::filesystem::create_directories(manifest().parent_path());  // the folder alone
  auto result = start(folder.path());
  ASSERT_FALSE(result);
  ASSERT_EQ(system.spawned.size(), 1u);
  EXPECT_EQ(system.spawned[0].program, "bun");
}

TEST_F(LocalStack, AnUnreadableManifestFailsInPackagedMode) {
  std::filesystem::create_directories(manifest().parent_path());
  std::ofstream(manifest()) << "{";
  system.files[manifest()] = "{";
  auto result = start(folder.path());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "Unable to parse desktop runtime manifest: EOF while parsing an object at line 1 "
            "column 2");
  EXPECT_TRUE(system.spawned.empty()) << "development mode is not tried";
}

TEST_F(LocalStack, AFailureIsReportedInTheWindowOnceAndReturned) {
  auto result = start(std::unexpected(Error{ErrorKind::other, "no resource folder"}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "Unable to resolve desktop runtime manifest path: no resource folder");
  ASSERT_EQ(window.dialogs.size(), 1u);
  EXPECT_TRUE(system.dialogs.empty()) << "not the pre-window message box";
  const auto message =
      "Korvane could not start.\n\nUnable to resolve desktop runtime manifest path: no resource "
      "folder\n\nWindows desktop releases are 64-bit only. If this machine is running 32-bit "
      "Windows, the app will not launch.";
  EXPECT_EQ(err.str(), std::string(message) + "\n");
  EXPECT_EQ(window.dialogs[0].text,
            std::string(message) +
                "\n\nStartup log: " + (logs.path() / "Korvane/logs/desktop-startup.log").string());
}

}  // namespace
}  // namespace korvane::desktop
