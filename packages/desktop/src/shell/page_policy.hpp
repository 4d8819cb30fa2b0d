#pragma once

// What the page in the window may do beyond showing the client: where its links and
// navigations go, and which device permissions it gets.

#include <string_view>

namespace korvane::desktop::shell {

enum class LinkTarget {
  window,   // stays in the window: the client's own origin
  browser,  // opened in the user's web browser
  refused,  // goes nowhere
};

// Whether `uri` lies on the window's origin, korvane://localhost.
bool is_window_origin(std::string_view uri);

// A navigation inside the window (a link, a script, a redirect, a dropped file): the
// window's origin and its object URLs (blob:, which carry the client's downloads) stay; http and
// https leave for the browser, so nothing ever replaces the client; anything else (file: from a
// dropped file, data:, javascript:, about:, another host of the window's scheme) is refused.
LinkTarget navigation_target(std::string_view uri);

// A request for a new window (target="_blank", window.open): http and https open in the
// browser; the window never opens a second one.
LinkTarget new_window_target(std::string_view uri);

struct MediaRequest {
  bool audio = false;
  bool video = false;
  bool display = false;  // screen capture
};

// Microphone only, and only for a page on the window's origin.
bool allow_user_media(std::string_view page_uri, MediaRequest request);

}  // namespace korvane::desktop::shell
