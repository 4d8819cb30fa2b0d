#include "stack/setup_token.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_system.hpp"

namespace korvane::desktop {
namespace {

TEST(WindowSetupToken, ThirtyTwoRandomBytesAsHex) {
  testing::FakeSystem system;
  system.random_source = std::string("\x00\x0f\xf0\xff", 4);
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += "000ff0ff";
  EXPECT_EQ(make_window_setup_token(system), expected);
}

TEST(WindowSetupToken, WhatTheStartedProgramReceives) {
  const struct {
    const char* name;
    std::optional<std::string> operator_token;
    bool random_fails;
    bool window_token;
    std::optional<std::string> passed_on;
  } cases[] = {
      // The operator's own token reaches the server; the window gets nothing to offer.
      {"operator token", "operator-token-value", false, false, "operator-token-value"},
      // The server then writes its own token file, as without the host.
      {"no random source", std::nullopt, true, false, std::nullopt},
      {"host makes one", std::nullopt, false, true, std::string(64, 'a')},
  };
  for (const auto& c : cases) {
    testing::FakeSystem system;
    system.random_source = "\xaa";
    if (c.operator_token) system.variables["KOR_AUTH_SETUP_TOKEN"] = *c.operator_token;
    if (c.random_fails) system.random_error = Error{ErrorKind::other, "no entropy"};
    const auto token = make_window_setup_token(system);
    EXPECT_EQ(token.has_value(), c.window_token) << c.name;

    platform::Environment environment;
    add_setup_token(system, environment, token);
    if (c.passed_on) {
      EXPECT_EQ(environment, (platform::Environment{{"KOR_AUTH_SETUP_TOKEN", *c.passed_on}}))
          << c.name;
    } else {
      EXPECT_TRUE(environment.empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace korvane::desktop
