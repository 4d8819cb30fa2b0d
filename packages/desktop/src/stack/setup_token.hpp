#pragma once

#include <optional>
#include <string>

#include "platform/system.hpp"

namespace korvane::desktop {

// What a successful start of the local stack hands on to the window.
struct StartedStack {
  // The first-run token of a server the host started itself, for the host's own window
  // only. Nothing when the host started nothing or the operator chose the token.
  std::optional<std::string> window_setup_token;
};

// A fresh one-time token (64 hex digits from the system's random source) for a server the
// host is about to start, so that a first run in the window needs no token from the data
// folder. Nothing when the operator set KOR_AUTH_SETUP_TOKEN (theirs is passed on instead)
// or no random bytes could be had (the server then falls back to its own token file).
std::optional<std::string> make_window_setup_token(platform::System& system);

// Adds KOR_AUTH_SETUP_TOKEN for the started program: the operator's own value when the host
// has one, else the host's window token when it made one.
void add_setup_token(const platform::System& system, platform::Environment& environment,
                     const std::optional<std::string>& window_token);

}  // namespace korvane::desktop
