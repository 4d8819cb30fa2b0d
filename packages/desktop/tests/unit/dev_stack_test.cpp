#include "stack/dev_stack.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/fake_system.hpp"
#include "fakes/temp_folder.hpp"

namespace korvane::desktop {
namespace {

using testing::FakeSystem;

TEST(ReadPortEnv, AcceptsOnlyPlainUnsigned16BitNumbers) {
  const struct {
    std::optional<std::string> value;
    std::uint16_t port;
  } cases[] = {
      {std::nullopt, 3000},
      {"3005", 3005},
      {"+3005", 3005},
      {"0", 0},
      {"65535", 65535},
      {"065535", 65535},
      {"65536", 3000},
      {"abc", 3000},
      {"", 3000},
      {" 3005", 3000},
      {"3005 ", 3000},
      {"+", 3000},
      {"-1", 3000},
      {"-0", 3000},
      {"++1", 3000},
      {"30.5", 3000},
      {"99999999999999999999", 3000},
  };
  for (const auto& c : cases) {
    FakeSystem system;
    if (c.value) system.variables["PORT"] = *c.value;
    EXPECT_EQ(read_port_env(system, "PORT", 3000), c.port) << c.value.value_or("<unset>");
  }
}

class WorkspaceSearch : public ::testing::Test {
 protected:
  TempFolder folder;
  FakeSystem system;

  std::filesystem::path make_root(const std::filesystem::path& at) {
    std::filesystem::create_directories(at / "packages" / "desktop" / "src");
    std::ofstream(at / "package.json") << "{}";
    return at;
  }
};

TEST_F(WorkspaceSearch, WorkspaceRootNeedsPackageJsonAndAPackagesFolder) {
  const auto root = make_root(folder.path() / "checkout");
  EXPECT_TRUE(is_workspace_root(root));
  EXPECT_FALSE(is_workspace_root(root / "packages"));
  std::filesystem::create_directories(folder.path() / "half" / "package.json");
  std::ofstream(folder.path() / "half" / "packages") << "a file, not a folder";
  EXPECT_FALSE(is_workspace_root(folder.path() / "half"));
}

TEST_F(WorkspaceSearch, TheVariableWinsUnchecked) {
  system.variables["KOR_WORKSPACE_ROOT"] = "/no/such/checkout";
  EXPECT_EQ(find_workspace_root(system, folder.path()).value(), "/no/such/checkout");
}

TEST_F(WorkspaceSearch, WalksUpFromTheBuildSourceFolder) {
  const auto root = make_root(folder.path() / "checkout");
  EXPECT_EQ(find_workspace_root(system, root / "packages" / "desktop" / "src").value(), root);
}

TEST_F(WorkspaceSearch, FallsBackToTheCurrentFolderButNotItsAncestors) {
  const auto root = make_root(folder.path() / "elsewhere");
  system.current = root;
  EXPECT_EQ(find_workspace_root(system, "/gone/packages/desktop/src").value(), root);

  system.current = root / "packages";
  EXPECT_EQ(find_workspace_root(system, "/gone/packages/desktop/src").error().message,
            "Could not locate repository workspace root. Set KOR_WORKSPACE_ROOT to your "
            "checkout path.");
  system.current =
      std::unexpected(Error{ErrorKind::other, "No such file or directory (os error 2)"});
  EXPECT_EQ(find_workspace_root(system, "/gone/packages/desktop/src").error().message,
            "No such file or directory (os error 2)");
}

class DevStack : public WorkspaceSearch {
 protected:
  std::ostringstream out, err;
  Console console{out, err};
  ProcessManager processes{console};
  std::filesystem::path root;

  void SetUp() override {
    root = make_root(folder.path() / "checkout");
    system.variables["KOR_WORKSPACE_ROOT"] = root.string();
  }
  Result<StartedStack> start() {
    auto launched = launch_dev_stack(system, processes, console, "/unused");
    if (!launched) return std::unexpected(launched.error());
    return launched->wait();
  }
};

TEST_F(DevStack, StartsTheBootstrapCommandWithPortAndHost) {
  system.variables["PORT"] = "+4000";
  system.variables["CLIENT_PORT"] = "4001";
  system.variables["KOR_STACK_HOST"] = "localhost";
  system.variables["KOR_DISABLE_AUTH"] = "1";
  system.ports_opening_at = {{4000, std::chrono::milliseconds(500)},
                             {4001, std::chrono::milliseconds(750)}};
  const auto started = start();
  ASSERT_TRUE(started);

  ASSERT_EQ(system.spawned.size(), 1u);
  const auto& request = system.spawned[0];
  EXPECT_EQ(request.program, "bun");
  EXPECT_EQ(request.args, (std::vector<std::string>{"run", "dev"}));
  EXPECT_EQ(request.working_dir, root);
  EXPECT_TRUE(request.null_stdin);
  EXPECT_FALSE(request.hide_console_window);
  // The inherited environment first, then PORT, HOST, KOR_DISABLE_AUTH and the window's
  // first-run token set on top.
  const auto& env = *request.environment;
  ASSERT_GE(env.size(), 4u);
  EXPECT_EQ(env[env.size() - 4], (std::pair<std::string, std::string>{"PORT", "4000"}));
  EXPECT_EQ(env[env.size() - 3], (std::pair<std::string, std::string>{"HOST", "localhost"}));
  EXPECT_EQ(env[env.size() - 2], (std::pair<std::string, std::string>{"KOR_DISABLE_AUTH", "1"}));
  ASSERT_TRUE(started->window_setup_token);
  EXPECT_EQ(env[env.size() - 1], (std::pair<std::string, std::string>{
                                     "KOR_AUTH_SETUP_TOKEN", *started->window_setup_token}));
  EXPECT_NE(
      std::find(env.begin(), env.end(), std::pair<std::string, std::string>{"CLIENT_PORT", "4001"}),
      env.end());
  EXPECT_EQ(out.str(), "Starting local stack from " + root.string() +
                           "\nKorvane desktop host: server on http://localhost:4000, ui on "
                           "http://localhost:4001\n");
  EXPECT_EQ(system.children.size(), 1u);
  EXPECT_FALSE(system.children[0]->released) << "the bootstrap child is tracked";
}

TEST_F(DevStack, BothPortsAnsweringStartsNothing) {
  system.listening_ports = {3000, 3001};
  const auto started = start();
  ASSERT_TRUE(started);
  EXPECT_TRUE(system.spawned.empty());
  EXPECT_FALSE(started->window_setup_token) << "a server the host did not start knows no token";
  EXPECT_EQ(out.str(),
            "Korvane desktop host: server on http://127.0.0.1:3000, ui on "
            "http://127.0.0.1:3001\n");
}

TEST_F(DevStack, OnlyTheServerAnsweringStillStartsTheBootstrapCommand) {
  system.listening_ports = {3000};
  system.ports_opening_at = {{3001, std::chrono::milliseconds(250)}};
  system.variables["KOR_STACK_BOOTSTRAP_COMMAND"] = "pnpm";
  ASSERT_TRUE(start());
  ASSERT_EQ(system.spawned.size(), 1u);
  EXPECT_EQ(system.spawned[0].program, "pnpm");
  // The client port is probed only once the server port answered.
  EXPECT_EQ(system.connects[0].second, 3000);
  EXPECT_EQ(system.connects[1].second, 3001);
}

TEST_F(DevStack, FailuresCarryTheirCause) {
  system.spawn_error = Error{ErrorKind::other, "No such file or directory (os error 2)"};
  EXPECT_EQ(start().error().message, "No such file or directory (os error 2)");
  EXPECT_TRUE(system.children.empty());

  system.spawn_error.reset();
  system.listening_ports = {3000};
  EXPECT_EQ(start().error().message, "Timed out waiting for service on 127.0.0.1:3001");
  EXPECT_FALSE(system.children.back()->released) << "left running, but tracked";
}

}  // namespace
}  // namespace korvane::desktop
