// Packaged launch from a real runtime folder with the fake-stack helper as the server.

#include "stack/packaged_stack.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "fakes/network.hpp"
#include "fakes/stack_record.hpp"
#include "fakes/temp_folder.hpp"
#include "stack/service_ready.hpp"

namespace korvane::desktop {
namespace {

class PackagedLaunch : public ::testing::Test {
 protected:
  TempFolder folder;
  std::filesystem::path runtime = folder.path() / "gen" / "runtime";
  std::filesystem::path record = folder.path() / "server-record.txt";
  std::uint16_t port = free_port();
  std::unique_ptr<platform::System> system = platform::make_system();
  std::ostringstream out, err;
  Console console{out, err};
  ProcessManager processes{console};

  void SetUp() override {
    std::filesystem::create_directories(runtime / "bin");
    std::filesystem::create_directories(runtime / "scrapers");
    std::filesystem::copy_file(FAKE_STACK_PATH, runtime / "bin" / "korvane-server");
    std::filesystem::copy_file(FAKE_STACK_PATH, runtime / "bin" / "korvane-runner");
    write_manifest("bin/korvane-server");
    ::setenv("FAKE_STACK_RECORD", record.c_str(), 1);
  }
  void TearDown() override {
    processes.stop();
    for (const char* name : {"FAKE_STACK_RECORD", "FAKE_STACK_EXIT", "KOR_AUTH_SETUP_TOKEN",
                             "KOR_SCRIPT_RUNNER_ENTRYPOINT_PATH"}) {
      ::unsetenv(name);
    }
  }

  void write_manifest(std::string_view server, std::string_view runner = "bin/korvane-runner",
                      std::string_view scrapers = "scrapers") {
    std::ofstream(runtime / "manifest.json")
        << R"({"serverExecutable": ")" << server << R"(", "scriptRunnerExecutable": ")" << runner
        << R"(", "scraperDir": ")" << scrapers << R"(", "serverHost": "127.0.0.1", "serverPort": )"
        << port << R"(, "corsOrigins": ["korvane://localhost", "http://127.0.0.1:3001"]})";
  }

  Result<LaunchedStack> launch_only() {
    return launch_packaged_stack(*system, processes, console, runtime / "manifest.json");
  }
  Result<StartedStack> launch() {
    auto launched = launch_only();
    if (!launched) return std::unexpected(launched.error());
    return launched->wait();
  }
  std::string ready_line() const {
    return "Korvane desktop host: bundled ui active, server on http://127.0.0.1:" +
           std::to_string(port) + "\n";
  }
};

TEST_F(PackagedLaunch, StartsTheServerWithItsEnvironmentAndTracksIt) {
  ::setenv("KOR_AUTH_SETUP_TOKEN", "setup-token", 1);
  ::setenv("KOR_SCRIPT_RUNNER_ENTRYPOINT_PATH", "inherited", 1);
  ASSERT_TRUE(launch()) << err.str();
  EXPECT_EQ(out.str(),
            "Starting packaged desktop server from " + runtime.string() + "\n" + ready_line());
  const auto server = StackRecord::read(record);
  EXPECT_TRUE(process_exists(server.pid));
  EXPECT_TRUE(server.args.empty());
  EXPECT_TRUE(server.stdin_is_null);
  EXPECT_EQ(std::filesystem::path(server.cwd), runtime);
  EXPECT_EQ(server.env.at("PORT"), std::to_string(port));
  EXPECT_EQ(server.env.at("HOST"), "127.0.0.1");
  EXPECT_EQ(server.env.at("NODE_ENV"), "production");
  EXPECT_EQ(server.env.at("KOR_SCRIPT_RUNNER_PATH"), (runtime / "bin/korvane-runner").string());
  EXPECT_EQ(server.env.at("KOR_SCRAPER_DIR"), (runtime / "scrapers").string());
  EXPECT_EQ(server.env.at("CORS_ORIGINS"), "korvane://localhost,http://127.0.0.1:3001");
  EXPECT_EQ(server.env.at("KOR_AUTH_SETUP_TOKEN"), "setup-token");
  EXPECT_EQ(server.env.at("KOR_SCRIPT_RUNNER_ENTRYPOINT_PATH"), "inherited");
  EXPECT_EQ(server.env.count("KOR_DISABLE_AUTH"), 0u);
  EXPECT_EQ(server.env.at("FAKE_STACK_RECORD"), record.string()) << "inherited whole";

  processes.stop();
  EXPECT_FALSE(process_exists(server.pid));
}

TEST_F(PackagedLaunch, WithoutAnOperatorTokenTheServerGetsTheWindowsOneTimeToken) {
  const auto started = launch();
  ASSERT_TRUE(started) << err.str();
  ASSERT_TRUE(started->window_setup_token);
  EXPECT_EQ(started->window_setup_token->size(), 64u);
  EXPECT_EQ(StackRecord::read(record).env.at("KOR_AUTH_SETUP_TOKEN"), *started->window_setup_token);
  EXPECT_EQ(out.str().find(*started->window_setup_token), std::string::npos);
  EXPECT_EQ(err.str(), "");
  processes.stop();

  // A fresh token each start.
  const auto again = launch();
  ASSERT_TRUE(again);
  EXPECT_NE(again->window_setup_token, started->window_setup_token);
}

TEST_F(PackagedLaunch, MissingPiecesAreReportedInOrder) {
  const struct {
    std::string server, runner, scrapers;
    std::string message;
  } cases[] = {
      {"bin/missing-server", "bin/missing-runner", "missing",
       "Bundled desktop server executable was not found at " +
           (runtime / "bin/missing-server").string()},
      {"bin/korvane-server", "bin/missing-runner", "missing",
       "Bundled desktop Bun script runner was not found at " +
           (runtime / "bin/missing-runner").string()},
      {"bin/korvane-server", "bin/korvane-runner", "missing",
       "Bundled desktop scraper runtime was not found at " + (runtime / "missing").string()},
      {"scrapers", "bin/korvane-runner", "scrapers", "Permission denied (os error 13)"},
  };
  for (const auto& c : cases) {
    write_manifest(c.server, c.runner, c.scrapers);
    auto result = launch();
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().message, c.message);
  }
  EXPECT_FALSE(std::filesystem::exists(record)) << "no server was started";
}

TEST_F(PackagedLaunch, AServerThatExitsEarlyIsReportedAndReaped) {
  ::setenv("FAKE_STACK_EXIT", "1", 1);
  auto result = launch();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Bundled desktop server exited before opening 127.0.0.1:" +
                                        std::to_string(port) + " with status code 1");
  EXPECT_FALSE(process_exists(StackRecord::read(record).pid));
  EXPECT_EQ(err.str(), "");
}

// The window may fail to be built after the server was launched: a launch that is never
// waited for stops its server.
TEST_F(PackagedLaunch, AServerLaunchedButNeverWaitedForIsStopped) {
  {
    auto launched = launch_only();
    ASSERT_TRUE(launched) << launched.error().message;
    ASSERT_TRUE(wait_for_service(*system, "127.0.0.1", port)) << "the launch started the server";
  }
  EXPECT_FALSE(process_exists(StackRecord::read(record).pid));
  EXPECT_FALSE(is_service_reachable(*system, "127.0.0.1", port));
  EXPECT_EQ(err.str(), "");
}

TEST_F(PackagedLaunch, AServerAlreadyListeningIsUsedAndNeverStopped) {
  Listener other_copy;
  port = other_copy.port();
  write_manifest("bin/missing-server");  // not even looked at
  ASSERT_TRUE(launch());
  EXPECT_EQ(out.str(), ready_line());
  EXPECT_FALSE(std::filesystem::exists(record));
  processes.stop();
  EXPECT_TRUE(is_service_reachable(*system, "127.0.0.1", port));
}

TEST_F(PackagedLaunch, ManifestProblemsComeFirst) {
  std::ofstream(runtime / "manifest.json") << R"({"serverPort": 70000})";
  EXPECT_EQ(launch().error().message,
            "Unable to parse desktop runtime manifest: missing required key `serverExecutable`");
  std::filesystem::remove(runtime / "manifest.json");
  EXPECT_EQ(launch().error().message, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace korvane::desktop
