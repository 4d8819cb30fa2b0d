/*
 * Carries out one scrape run and reports it as events. run_scrape chooses between studios and a
 * job portal by the target and gives either branch the same kind of PoliteFetcher, so requests
 * within a run are paced together. A branch sends progress while it reads, collects errors without
 * stopping at them, and ends with one result event. exit_ok means that a result was sent, even one
 * whose success is false; exit_run_failed goes with an error event instead, for an unknown target
 * or unusable rules.
 */
#include "scrapers/scrape_run.hpp"

#include "core/text.hpp"
#include "scrapers/json_ld.hpp"
#include "scrapers/portal_scrape.hpp"

namespace korvane::runner {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Gives empty text when the value is not an object, the key is missing or the entry is not a
// string, so callers test for emptiness and need no type checks of their own.
std::string text_of(const json& object, const char* key) {
  const auto found = object.is_object() ? object.find(key) : object.end();
  return object.is_object() && found != object.end() && found->is_string() ? found->get<std::string>()
                                                                            : "";
}

// Launches the browser the first time a rendered page is asked for.
class LazyBrowser {
 public:
  // Only a reference is kept, so the context must outlive this object.
  explicit LazyBrowser(const json& context) : context_(context) {}

  server::Result<std::string> render(const std::string& url, const std::string& wait_for) {
    if (!browser_) {
      const auto settings = context_.value("browser", json::object());
      auto launched = Browser::launch(
          {.program = text_of(settings, "path").empty() ? "/usr/bin/chromium" : text_of(settings, "path"),
           .headless = settings.value("headless", true),
           .profile_dir = std::filesystem::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") /
                          "browser-profile",
           .user_agent = scraper_user_agent()});
      if (!launched) return server::fail(launched.error());
      browser_ = std::move(*launched);
      auto page = browser_->new_page();
      if (!page) return server::fail(page.error());
      page_.emplace(std::move(*page));
    }
    if (auto opened = page_->navigate(url, 30s); !opened) return server::fail(opened.error());
    if (!wait_for.empty()) {
      // Dumping the selector as JSON quotes and escapes it for the script: a[href="x"] becomes
      // "a[href=\"x\"]". The outcome of the wait is not looked at, so when the element does not
      // appear the page is returned as it stands.
      page_->wait_until("document.querySelector(" + json(wait_for).dump() + ")", 10s);
    }
    return page_->html();
  }

 private:
  const json& context_;
  std::unique_ptr<Browser> browser_;
  // Declared after the browser so that it is destroyed before it, as members are destroyed in
  // reverse order.
  std::optional<Page> page_;
};

int scrape_studios(RunContext& run, PoliteFetcher& fetcher) {
  const auto studios = run.request.context.value("studios", json::array());
  StepLog steps;
  json profiles = json::array();
  json errors = json::array();
  std::int64_t step = 0;
  const auto total = static_cast<std::int64_t>(studios.size());
  for (const auto& studio : studios) {
    const auto website = text_of(studio, "website");
    const auto name = text_of(studio, "name");
    // The step is the number of studios already dealt with: for three studios the messages carry
    // 0, 1 and 2 of 3.
    run.events.progress({.action = "scrape.studio",
                         .message = "Reading " + name + " (" + website + ")",
                         .step = step++,
                         .total_steps = std::max<std::int64_t>(total, 1)});
    auto page = fetcher.get(website, 1500ms);
    // One unreadable site costs only its own profile; the loop goes on with the next studio.
    if (!page) {
      errors.push_back(name + ": " + page.error().message());
      steps.error("scrape.studio", name + ": " + page.error().message());
      continue;
    }
    auto document = Document::html(page->body, page->url);
    if (!document) {
      errors.push_back(name + ": " + document.error().message());
      continue;
    }
    auto profile = organization_in(*document);
    // Carries the studio's id over to its profile, or null when the studio has none.
    profile["id"] = studio.value("id", json());
    profiles.push_back(std::move(profile));
    steps.ok("scrape.studio", name);
  }
  // One profile is enough for success, and so is an empty studio list, which has no errors. The
  // entries are evaluated from top to bottom, so the size of profiles must be taken before the
  // list is moved into the result.
  json result{{"success", errors.empty() || !profiles.empty()},
              {"target", "studios"},
              {"visited", studios.size()},
              {"scraped", profiles.size()},
              {"profiles", std::move(profiles)},
              {"errors", errors},
              {"steps", steps.steps()}};
  // Without success there is at least one error, so front() has an element to return.
  if (!result["success"].get<bool>()) result["error"] = errors.front();
  run.events.result(result);
  return exit_ok;
}

int scrape_jobs(RunContext& run, PoliteFetcher& fetcher) {
  const auto& context = run.request.context;
  const auto portal_settings = context.value("portal", json::object());
  PortalTarget portal{.id = text_of(portal_settings, "id"),
                      .name = text_of(portal_settings, "name"),
                      .fallback_url = text_of(portal_settings, "fallbackUrl"),
                      .result_limit = context.value("resultLimit", std::size_t{50})};
  // Rules that are absent or not an object leave portal.rules empty, and the portal is then read
  // from its fallback address.
  if (context.contains("rules") && context["rules"].is_object()) {
    auto rules = parse_extraction_rules(context["rules"]);
    // Rules that cannot be parsed end the run before any page is requested.
    if (!rules) {
      run.events.error("AUTOMATION_RUNTIME_ERROR",
                       "The extraction rules of " + portal.name + " are wrong: " +
                           rules.error().message());
      return exit_run_failed;
    }
    portal.rules = std::move(*rules);
  }
  // Costs nothing for a portal whose list is fetched plainly, because the browser starts only when
  // render() is called.
  LazyBrowser browser(context);
  std::int64_t pages = 0;
  const auto report = scrape_portal(
      portal, fetcher,
      [&](const std::string& url, const std::string& wait_for) { return browser.render(url, wait_for); },
      [&](const std::string& message) {
        // Counts from 1 and includes pages that turn out to be unreadable, so it can end higher
        // than the page count of the report.
        run.events.progress({.action = "scrape.page", .message = message, .step = ++pages});
      });
  StepLog steps;
  json postings = json::array();
  for (const auto& listing : report.listings) postings.push_back(listing.to_json());
  if (!report.listings.empty()) {
    steps.ok("scrape.read", std::to_string(report.listings.size()) + " jobs read (" + report.method + ")");
  }
  for (const auto& error : report.errors) steps.error("scrape.read", error);
  // Errors beside listings do not fail the run: 30 jobs and one dead job page is a success. It
  // fails only with no listings and at least one error, which is why front() can be used below.
  json result{{"success", !report.listings.empty() || report.errors.empty()},
              {"target", "jobs_" + portal.id},
              {"portal", portal.id},
              {"method", report.method},
              {"pages", report.pages},
              {"scraped", report.listings.size()},
              {"postings", std::move(postings)},
              {"errors", report.errors},
              {"steps", steps.steps()}};
  if (!result["success"].get<bool>()) result["error"] = server::truncate_utf8(report.errors.front(), 2000);
  run.events.result(result);
  return exit_ok;
}

}  // namespace

int run_scrape(RunContext& run) {
  const auto target = text_of(run.request.input, "target");
  PoliteFetcher fetcher(scraper_user_agent(),
                        std::chrono::milliseconds(run.request.context.value("requestTimeoutMs", 15000)));
  if (target == "studios") return scrape_studios(run, fetcher);
  // The text after the prefix is not used to choose the portal; scrape_jobs takes that from the
  // run's context.
  if (target.starts_with("jobs_")) return scrape_jobs(run, fetcher);
  run.events.error("AUTOMATION_RUNTIME_ERROR", "Unknown scrape target '" + target + "'");
  return exit_run_failed;
}

}  // namespace korvane::runner
