#include "shell/page_policy.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop::shell {
namespace {

TEST(PagePolicy, WhereNavigationsAndNewWindowsGo) {
  using enum LinkTarget;
  const struct {
    std::string_view uri;
    LinkTarget navigation;
    LinkTarget new_window;
  } cases[] = {
      {"korvane://localhost/", window, refused},
      {"korvane://localhost/jobs/42?tab=1#top", window, refused},
      {"KORVANE://LOCALHOST", window, refused},
      {"https://studio.example/careers", browser, browser},
      {"http://127.0.0.1:3000/api/docs", browser, browser},
      {"HTTPS://Studio.Example", browser, browser},
      // A dropped file, script and data links, and look-alikes of the window's origin.
      {"file:///home/ada/resume.pdf", refused, refused},
      {"javascript:alert(1)", refused, refused},
      {"data:text/html,<p>hi</p>", refused, refused},
      {"about:blank", refused, refused},
      // The client's own object URLs carry its downloads.
      {"blob:korvane://localhost/1234-abcd", window, refused},
      {"blob:https://studio.example/1234", refused, refused},
      {"blob:korvane://evil/1234", refused, refused},
      {"korvane://evil/", refused, refused},
      {"korvane://localhost.evil/", refused, refused},
      {"korvane://localhost@evil/", refused, refused},
      {"korvane://localhost:8080/", refused, refused},
      {"https://", refused, refused},
      {"https:studio.example", refused, refused},
      {"mailto:jobs@studio.example", refused, refused},
      {"ftp://files.example/", refused, refused},
      {"", refused, refused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(navigation_target(c.uri), c.navigation) << c.uri;
    EXPECT_EQ(new_window_target(c.uri), c.new_window) << c.uri;
  }
}

TEST(PagePolicy, MicrophoneOnlyForTheWindowsOrigin) {
  const struct {
    std::string_view page;
    MediaRequest request;
    bool allowed;
  } cases[] = {
      {"korvane://localhost/ai", {.audio = true}, true},
      {"korvane://localhost/ai", {.audio = true, .video = true}, false},
      {"korvane://localhost/ai", {.video = true}, false},
      {"korvane://localhost/ai", {.audio = true, .display = true}, false},
      {"korvane://localhost/ai", {}, false},
      {"https://studio.example/", {.audio = true}, false},
      {"korvane://evil/", {.audio = true}, false},
      {"about:blank", {.audio = true}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(allow_user_media(c.page, c.request), c.allowed)
        << c.page << " audio=" << c.request.audio << " video=" << c.request.video
        << " display=" << c.request.display;
  }
}

}  // namespace
}  // namespace korvane::desktop::shell
