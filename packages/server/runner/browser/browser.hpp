#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "automation/runner_process.hpp"
#include "browser/cdp_connection.hpp"

namespace korvane::runner {

using server::Outcome;

struct BrowserOptions {
  std::filesystem::path program = "/usr/bin/chromium";
  bool headless = true;
  std::filesystem::path profile_dir;  // a fresh --user-data-dir
  std::string user_agent;             // empty: the browser's own
};

class Browser;

// A private folder under /tmp that is removed with everything in it when this goes. Chromium
// puts its singleton socket under TMPDIR, and a socket path has at most 107 bytes: a run's own
// temporary folder, deep in the user's data folder, can be too long for it.
class ShortTempDir {
 public:
  static Result<ShortTempDir> create();
  ShortTempDir(ShortTempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  ShortTempDir& operator=(ShortTempDir&&) = delete;
  ShortTempDir(const ShortTempDir&) = delete;
  ~ShortTempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit ShortTempDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// One tab, reached through its DevTools session.
class Page {
 public:
  // Loads the URL and waits for its load event (and a moment of network quiet).
  Outcome navigate(const std::string& url, std::chrono::milliseconds limit);
  // Waits for a navigation that something on the page started (a click).
  Outcome wait_for_load(std::chrono::milliseconds limit);
  // Runs JavaScript in the page and answers its value (promises awaited).
  Result<nlohmann::json> evaluate(const std::string& expression,
                                  std::chrono::milliseconds limit = std::chrono::seconds(15));
  // Polls a JavaScript condition until it is true; false at the deadline.
  bool wait_until(const std::string& condition, std::chrono::milliseconds limit);
  // Gives a file input these files (DOM.setFileInputFiles); `selector` finds the input.
  Outcome set_files(const std::string& selector, const std::vector<std::string>& paths);
  // PNG bytes of the viewport.
  Result<std::string> screenshot();
  // The page's HTML as it stands (after scripts ran).
  Result<std::string> html();
  Result<std::string> url();

 private:
  friend class Browser;
  Page(CdpConnection& cdp, std::string session) : cdp_(cdp), session_(std::move(session)) {}
  CdpConnection& cdp_;
  std::string session_;
};

// Debian's Chromium, headless, on a DevTools pipe (no port to race for, nothing reachable from
// outside), in its own process group with a fresh profile; closed with everything it started.
class Browser {
 public:
  static Result<std::unique_ptr<Browser>> launch(const BrowserOptions& options);
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  Result<Page> new_page();

 private:
  Browser(ShortTempDir temp, server::RunnerProcess process, server::OwnedFd to_browser,
          server::OwnedFd from_browser);
  ShortTempDir temp_;  // outlives the process: removed once the browser has gone
  server::RunnerProcess process_;
  server::OwnedFd to_browser_;
  server::OwnedFd from_browser_;
  CdpConnection cdp_;
};

}  // namespace korvane::runner
