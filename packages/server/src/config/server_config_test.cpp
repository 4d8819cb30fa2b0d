/*
 * Checks load_server_config against small maps of variables in place of the real environment. The
 * tests cover the defaults, a table of accepted and refused values, and the rule that turning
 * authentication off requires a loopback host. Refused cases must also name the variable in the
 * message.
 */
#include "config/server_config.hpp"

#include <gtest/gtest.h>

#include <map>

namespace korvane::server {
namespace {

// A name absent from the map reads as unset. The fixed executable folder makes the default runner
// path predictable.
Result<ServerConfig> load(const std::map<std::string, std::string>& variables) {
  return load_server_config(
      [&](const std::string& name) -> std::optional<std::string> {
        auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional(found->second);
      },
      "/opt/korvane/bin");
}

// The second load has XDG_DATA_HOME without HOME, so it shows that this folder is used directly,
// with no .local/share in between.
TEST(ServerConfigTest, DefaultsFollowTheContract) {
  const auto config = load({{"HOME", "/home/ada"}});
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->host, "127.0.0.1");
  EXPECT_EQ(config->port, 3000);
  EXPECT_EQ(config->cors_origins,
            (std::vector<std::string>{"korvane://localhost", "http://127.0.0.1:3001",
                                      "http://localhost:3001"}));
  EXPECT_FALSE(config->auth_disabled);
  EXPECT_EQ(config->data_dir, "/home/ada/.local/share/korvane");
  EXPECT_EQ(config->runner_path, "/opt/korvane/bin/korvane-runner");
  EXPECT_EQ(load({{"XDG_DATA_HOME", "/xdg"}})->data_dir, "/xdg/korvane");
}

TEST(ServerConfigTest, ReadsAndChecksEachVariable) {
  static const struct {
    const char* name;
    const char* value;
    bool ok;
  } cases[] = {
      {"PORT", "8080", true},
      {"PORT", "0", true},
      {"PORT", "65536", false},
      {"PORT", "80a", false},
      {"PORT", "-5", false},
      {"HOST", "::1", true},
      {"HOST", "localhost", true},
      {"HOST", "my-box", false},
      {"KOR_DISABLE_AUTH", "yes", true},
      {"KOR_DISABLE_AUTH", "0", true},
      {"KOR_DISABLE_AUTH", "sometimes", false},
      {"CORS_ORIGINS", "http://a.test:1, korvane://localhost/", true},
      {"CORS_ORIGINS", "http://a.test/path", false},
      {"KOR_AUTH_SETUP_TOKEN", "short", false},
      {"KOR_AUTH_SETUP_TOKEN", "a-token-thirty-one-characters-x", false},
      {"KOR_AUTH_SETUP_TOKEN", "a-token-of-thirty-two-characters", true},
      {"KOR_PROVIDER_TIMEOUT_MS", "5", false},
      {"KOR_SCRAPER_DIR", "/etc/hostname", false},
      {"KOR_SCRAPER_DIR", "/nonexistent/scrapers", true},
  };
  // Each case sets one variable and leaves the rest unset, so a failure can come from that
  // variable alone. The two scraper folders differ in that /etc/hostname is expected to exist as a
  // file, while a path with nothing there is accepted.
  for (const auto& c : cases) {
    const auto config = load({{c.name, c.value}});
    EXPECT_EQ(config.has_value(), c.ok) << c.name << "=" << c.value;
    if (!config) {
      EXPECT_NE(config.error().message().find(c.name), std::string::npos);
    }
  }
  // Both spellings normalise to the same origin, so one entry is left.
  EXPECT_EQ(load({{"CORS_ORIGINS", "HTTP://A.test:1/,http://a.test:1"}})->cors_origins,
            std::vector<std::string>{"http://a.test:1"});
}

// Without a key requirement anyone who reaches the port owns the workspace, so the server
// then listens only where nobody else can reach it.
TEST(ServerConfigTest, OpenServersListenOnLoopbackOnly) {
  static const struct {
    const char* host;
    bool auth_disabled;
    bool ok;
  } cases[] = {
      {"0.0.0.0", false, true},       {"0.0.0.0", true, false},   {"192.168.1.20", true, false},
      {"::", true, false},            {"127.0.0.1", true, true},  {"127.3.4.5", true, true},
      {"::1", true, true},            {"localhost", true, true},  {"::ffff:127.0.0.1", true, true},
      {"::ffff:10.0.0.1", true, false},
  };
  for (const auto& c : cases) {
    auto config = load({{"HOST", c.host}, {"KOR_DISABLE_AUTH", c.auth_disabled ? "1" : "0"}});
    EXPECT_EQ(config.has_value(), c.ok) << c.host << (c.auth_disabled ? " without auth" : "");
    if (!config) {
      EXPECT_NE(config.error().message().find("HOST"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace korvane::server
