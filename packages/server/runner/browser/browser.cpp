/*
 * Starts a Chromium process, talks to it over two pipes and drives its tabs with DevTools
 * commands. Launching makes the pipes and a temporary folder, spawns the process and returns once
 * a first command has been answered; a tab is then opened and handed back as a Page bound to its
 * session id. Pages borrow the Browser's one connection by reference, so a Page must not be used
 * after its Browser is destroyed. Tabs share that connection's event queue, which is why the waits
 * compare session ids.
 */
#include "browser/browser.hpp"

#include <stdlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include "core/text.hpp"

extern char** environ;

namespace korvane::runner {
namespace {

using nlohmann::json;
using server::fail;
using server::Status;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Gathers six bits per character and emits a byte as soon as eight are there. For "TWFu", T (19)
// and W (22) make 19 * 64 + 22 = 1238 in 12 bits; shifting off the 4 spare bits leaves 77, 'M'.
// Characters outside the alphabet, such as '=' padding and line breaks, are skipped, and bits left
// over at the end are dropped.
std::string base64_decode(std::string_view text) {
  static const auto table = [] {
    std::array<int, 256> values{};
    values.fill(-1);
    const std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) values[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    return values;
  }();
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (const unsigned char c : text) {
    const int value = table[c];
    if (value < 0) continue;
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

// The runner's environment with TMPDIR pointing at `temp`.
std::vector<std::string> browser_environment(const std::filesystem::path& temp) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    // An inherited TMPDIR is left out, so the list holds just the one appended below.
    if (!std::string_view(*entry).starts_with("TMPDIR=")) environment.emplace_back(*entry);
  }
  environment.push_back("TMPDIR=" + temp.string());
  return environment;
}

}  // namespace

Result<ShortTempDir> ShortTempDir::create() {
  // mkdtemp overwrites the six X in place, so after the call the pattern is the folder's real
  // name.
  std::string pattern = "/tmp/korvane-browser-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    return fail(Status::unavailable("No temporary folder for the browser: " +
                                    std::string(std::strerror(errno))));
  }
  return ShortTempDir(pattern);
}

ShortTempDir::~ShortTempDir() {
  // Moving a ShortTempDir empties the source's path, so just the last owner deletes the folder.
  // The error_code overload keeps a file system error from throwing out of the destructor.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Members are initialised in declaration order, so cdp_, declared last, can take the raw
// descriptors from the two OwnedFd members, which keep ownership. Destruction runs the other way:
// connection, pipes, process, then folder.
Browser::Browser(ShortTempDir temp, server::RunnerProcess process, server::OwnedFd to_browser,
                 server::OwnedFd from_browser)
    : temp_(std::move(temp)),
      process_(std::move(process)),
      to_browser_(std::move(to_browser)),
      from_browser_(std::move(from_browser)),
      cdp_(to_browser_.get(), from_browser_.get()) {}

// Runs while the members are still alive: the browser gets 2 s to answer the close command and 2 s
// to exit before it is stopped. The answer is ignored because a browser that has already gone
// takes the same path.
Browser::~Browser() {
  (void)cdp_.call("Browser.close", json::object(), {}, 2s);
  if (!process_.wait_for(2s)) process_.stop(500ms);
}

Result<std::unique_ptr<Browser>> Browser::launch(const BrowserOptions& options) {
  server::Pipe commands;  // we write, the browser reads on its descriptor 3
  server::Pipe replies;   // the browser writes on its descriptor 4
  if (!commands.ok() || !replies.ok()) return fail(Status::unavailable("No pipes for the browser"));
  auto temp = ShortTempDir::create();
  if (!temp) return fail(temp.error());
  std::vector<std::string> arguments{"--remote-debugging-pipe",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--disable-dev-shm-usage",
                                     "--mute-audio",
                                     "--hide-scrollbars",
                                     "--window-size=1280,900",
                                     "--user-data-dir=" + options.profile_dir.string()};
  if (options.headless) arguments.insert(arguments.begin(), "--headless");
  if (!options.user_agent.empty()) arguments.push_back("--user-agent=" + options.user_agent);
  arguments.push_back("about:blank");
  auto process = server::RunnerProcess::spawn({.program = options.program,
                                               .arguments = std::move(arguments),
                                               .environment = browser_environment(temp->path()),
                                               .fd3 = commands.read.get(),
                                               .fd4 = replies.write.get(),
                                               .own_group = false});
  if (!process) {
    return fail(Status::unavailable("The browser " + options.program.string() +
                                    " could not be started: " + process.error().message()));
  }
  // The browser holds its own copies by now. If the runner kept the write end of replies open,
  // reading would not reach end of file when the browser exits, and calls would run into their
  // time limit instead.
  commands.read.reset();
  replies.write.reset();
  std::unique_ptr<Browser> browser(
      new Browser(std::move(*temp), std::move(*process), std::move(commands.write),
                  std::move(replies.read)));
  // The first answer shows that the process speaks the protocol; start-up time counts towards the
  // 30 s. On failure the unique_ptr goes out of scope and the destructor shuts the process down.
  if (auto version = browser->cdp_.call("Browser.getVersion", json::object(), {}, 30s); !version) {
    return fail(Status::unavailable("The browser did not answer: " + version.error().message()));
  }
  return browser;
}

Result<Page> Browser::new_page() {
  auto target = cdp_.call("Target.createTarget", {{"url", "about:blank"}});
  if (!target) return fail(target.error());
  // With flatten, messages for the tab carry a top-level sessionId, the field that call writes and
  // the page waits compare.
  auto attached = cdp_.call("Target.attachToTarget",
                            {{"targetId", (*target)["targetId"]}, {"flatten", true}});
  if (!attached) return fail(attached.error());
  Page page(cdp_, (*attached)["sessionId"].get<std::string>());
  // Page events arrive only once their domain is enabled; without Page.enable, wait_for_load would
  // time out.
  for (const char* domain : {"Page.enable", "Runtime.enable", "DOM.enable"}) {
    if (auto enabled = cdp_.call(domain, json::object(), page.session_); !enabled) {
      return fail(enabled.error());
    }
  }
  (void)cdp_.call("Page.setLifecycleEventsEnabled", {{"enabled", true}}, page.session_);
  return page;
}

// The limit applies to each stage separately: with 30 s, the command may take 30 s, the load event
// 30 s and network quiet 3 s, 63 s in all.
Outcome Page::navigate(const std::string& url, std::chrono::milliseconds limit) {
  // Must come before the command: a load event left from an earlier page would satisfy
  // wait_for_load at once. Events that arrive while the command waits for its answer stay queued,
  // so a fast load is not missed.
  cdp_.drop_events();
  auto navigated = cdp_.call("Page.navigate", {{"url", url}}, session_, limit);
  if (!navigated) return fail(navigated.error());
  // A failed navigation, such as an unresolved host name, still gets a normal protocol answer; the
  // reason is in errorText.
  if (navigated->contains("errorText") && !(*navigated)["errorText"].get<std::string>().empty()) {
    return fail(Status::unavailable("Could not open " + url + ": " +
                                    (*navigated)["errorText"].get<std::string>()));
  }
  return wait_for_load(limit);
}

Outcome Page::wait_for_load(std::chrono::milliseconds limit) {
  const auto session = session_;
  auto loaded = cdp_.wait_event(
      [&](const json& event) {
        return event.value("sessionId", "") == session &&
               event.value("method", "") == "Page.loadEventFired";
      },
      limit);
  if (!loaded) return fail(Status::unavailable("The page did not finish loading in time"));
  // Scripts that render lists start after load; give them a moment of network quiet.
  (void)cdp_.wait_event(
      [&](const json& event) {
        return event.value("sessionId", "") == session &&
               event.value("method", "") == "Page.lifecycleEvent" &&
               event["params"].value("name", "") == "networkIdle";
      },
      std::min<std::chrono::milliseconds>(limit, 3s));
  return {};
}

Result<json> Page::evaluate(const std::string& expression, std::chrono::milliseconds limit) {
  auto answer = cdp_.call("Runtime.evaluate",
                          {{"expression", expression},
                           {"returnByValue", true},
                           {"awaitPromise", true},
                           {"userGesture", true}},
                          session_, limit);
  if (!answer) return fail(answer.error());
  // A script that throws also gets a normal answer, so the exception has to be looked for here
  // before the value is read.
  if (answer->contains("exceptionDetails")) {
    const auto& details = (*answer)["exceptionDetails"];
    std::string text = details.value("text", std::string("script failed"));
    if (details.contains("exception")) text += ": " + details["exception"].value("description", "");
    return fail(Status::invalid(server::truncate_utf8(text, 500)));
  }
  // An expression that yields undefined has no "value" field and comes back as JSON null.
  return (*answer)["result"].value("value", json());
}

// Boolean() makes truthy results comparable with JSON true: "items.length" of 3 becomes true. A
// failed evaluation counts as "not yet". The condition is tested before the deadline, so even a
// zero limit gets one try.
bool Page::wait_until(const std::string& condition, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    auto value = evaluate("Boolean(" + condition + ")");
    if (value && *value == true) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
}

Outcome Page::set_files(const std::string& selector, const std::vector<std::string>& paths) {
  // dump() turns the selector into a quoted, escaped JavaScript literal. returnByValue is left out
  // because DOM.setFileInputFiles needs an object handle, not a copy.
  auto found = cdp_.call("Runtime.evaluate",
                         {{"expression", "document.querySelector(" + json(selector).dump() + ")"}},
                         session_);
  if (!found) return fail(found.error());
  // A querySelector result of null has no objectId, which is how a missing input shows.
  const auto object = (*found)["result"].value("objectId", std::string());
  if (object.empty()) return fail(Status::not_found("No file input " + selector));
  auto set = cdp_.call("DOM.setFileInputFiles", {{"files", paths}, {"objectId", object}}, session_);
  if (!set) return fail(set.error());
  return {};
}

Result<std::string> Page::screenshot() {
  auto shot = cdp_.call("Page.captureScreenshot", {{"format", "png"}}, session_);
  if (!shot) return fail(shot.error());
  return base64_decode((*shot)["data"].get<std::string>());
}

Result<std::string> Page::html() {
  auto value = evaluate("document.documentElement ? document.documentElement.outerHTML : ''");
  if (!value) return fail(value.error());
  // A value of another type, such as null, becomes an empty string, since get<std::string> would
  // throw on it.
  return value->is_string() ? value->get<std::string>() : std::string();
}

Result<std::string> Page::url() {
  auto value = evaluate("location.href");
  if (!value) return fail(value.error());
  return value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace korvane::runner
