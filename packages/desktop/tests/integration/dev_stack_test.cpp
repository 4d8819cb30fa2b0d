// Development mode with a fake bootstrap command that opens both ports.

#include "stack/dev_stack.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/network.hpp"
#include "fakes/stack_record.hpp"
#include "fakes/temp_folder.hpp"

namespace korvane::desktop {
namespace {

TEST(DevStackLaunch, RunsTheBootstrapCommandInTheCheckoutAndWaitsForBothPorts) {
  TempFolder folder;
  const auto root = folder.path() / "checkout";
  std::filesystem::create_directories(root / "packages" / "desktop" / "src");
  std::ofstream(root / "package.json") << "{}";
  const auto record = folder.path() / "bootstrap.txt";
  const auto port = free_port();
  const auto client_port = free_port();
  ::setenv("KOR_STACK_BOOTSTRAP_COMMAND", FAKE_STACK_PATH, 1);
  ::setenv("FAKE_STACK_RECORD", record.c_str(), 1);
  ::setenv("PORT", std::to_string(port).c_str(), 1);
  ::setenv("CLIENT_PORT", std::to_string(client_port).c_str(), 1);
  ::setenv("KOR_DISABLE_AUTH", "true", 1);
  ::unsetenv("KOR_WORKSPACE_ROOT");

  auto system = platform::make_system();
  std::ostringstream out, err;
  Console console{out, err};
  ProcessManager processes(console);
  auto launched = launch_dev_stack(*system, processes, console, root / "packages/desktop/src");
  ASSERT_TRUE(launched) << launched.error().message;
  ASSERT_TRUE(launched->wait()) << err.str();

  const auto bootstrap = StackRecord::read(record);
  EXPECT_EQ(bootstrap.args, (std::vector<std::string>{"run", "dev"}));
  EXPECT_EQ(std::filesystem::path(bootstrap.cwd), root);
  EXPECT_EQ(bootstrap.env.at("HOST"), "127.0.0.1");
  EXPECT_EQ(bootstrap.env.at("PORT"), std::to_string(port));
  EXPECT_EQ(bootstrap.env.at("KOR_DISABLE_AUTH"), "true");
  EXPECT_EQ(out.str(),
            "Starting local stack from " + root.string() +
                "\nKorvane desktop host: server on http://127.0.0.1:" + std::to_string(port) +
                ", ui on http://127.0.0.1:" + std::to_string(client_port) + "\n");

  processes.stop();
  EXPECT_FALSE(process_exists(bootstrap.pid));
}

}  // namespace
}  // namespace korvane::desktop
