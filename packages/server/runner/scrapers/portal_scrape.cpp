/*
 * Reads the job listings of one portal by trying its sources in turn until one yields something.
 * Every page goes through Reader::open, which announces it, fetches or renders it, parses it and
 * turns a failure into an entry in the report's errors. run() picks the source, cuts the list to
 * the result limit and then lets complete_details() fill gaps from the jobs' own pages. Failures
 * do not stop the caller: it gets a report that may hold listings and errors side by side.
 */
#include "scrapers/portal_scrape.hpp"

#include <set>

#include "core/text.hpp"
#include "scrapers/feed_reader.hpp"
#include "scrapers/json_ld.hpp"

namespace korvane::runner {
namespace {

constexpr std::chrono::milliseconds default_pause{1500};

// Holds references only, so it must not outlive the scrape_portal call that builds it; results go
// straight into that call's report.
struct Reader {
  const PortalTarget& portal;
  PoliteFetcher& fetcher;
  const BrowserSource& browser;
  const std::function<void(const std::string&)>& progress;
  PortalReport& report;

  std::chrono::milliseconds pause() const {
    return portal.rules ? portal.rules->delay : default_pause;
  }

  // The page as a document: rendered in the browser when the rules say so.
  std::optional<Document> open(const std::string& url, bool rendered) {
    progress("Reading " + url);
    std::string body;
    std::string final_url = url;
    bool xml = false;
    if (rendered) {
      auto html = browser(url, portal.rules ? portal.rules->wait_for : "");
      if (!html) {
        report.errors.push_back(html.error().message());
        return std::nullopt;
      }
      body = std::move(*html);
    } else {
      auto page = fetcher.get(url, pause());
      if (!page) {
        report.errors.push_back(page.error().message());
        return std::nullopt;
      }
      body = std::move(page->body);
      final_url = page->url;
      // A type that names both is read as HTML: application/rss+xml counts as XML,
      // application/xhtml+xml does not.
      xml = page->content_type.find("xml") != std::string::npos &&
            page->content_type.find("html") == std::string::npos;
    }
    // Counts pages that were obtained, even if parsing them fails just below; a failed fetch is
    // not counted.
    ++report.pages;
    auto document = xml ? Document::xml(body, final_url) : Document::html(body, final_url);
    if (!document) {
      report.errors.push_back(url + ": " + document.error().message());
      return std::nullopt;
    }
    if (!xml && !rendered && body.find("<rss") != std::string::npos) {
      // Some servers send feeds as text/html; the XML parser reads them properly.
      if (auto feed = Document::xml(body, final_url); feed && is_feed(*feed)) return std::move(*feed);
    }
    return std::move(*document);
  }

  // On failure the error is recorded and the listings and method stay as they were, so run() can
  // go on to another source.
  bool read_feed_at(const std::string& url) {
    auto feed = open(url, false);
    if (!feed) return false;
    if (!is_feed(*feed)) {
      report.errors.push_back(url + " is not an RSS or Atom feed");
      return false;
    }
    report.listings = read_feed(*feed);
    report.method = "feed";
    return true;
  }

  void read_rules_pages(Document first, const ExtractionRules& rules, bool rendered) {
    // The address has to be read before the next line moves the document away.
    std::set<std::string> seen{first.url()};
    std::optional<Document> page = std::move(first);
    for (int n = 1; page; ++n) {
      auto found = extract_listings(*page, rules);
      for (auto& listing : found) report.listings.push_back(std::move(listing));
      // The limit is checked after a whole page is added, so the list may overshoot: with a limit
      // of 50 and 20 jobs a page, reading stops at 60 and run() cuts it to 50.
      if (report.listings.size() >= portal.result_limit || n >= rules.max_pages) break;
      const auto next = next_page_url(*page, rules);
      // An address that was already read ends the loop, so a next link that points back to an
      // earlier page cannot keep it going.
      if (next.empty() || !seen.insert(next).second) break;
      page = open(next, rendered);
    }
    report.method = rendered ? "browser+rules" : "rules";
  }

  void complete_details() {
    // Without rules up to 10 job pages are read; with rules it is max_details, or none at all when
    // follow_details is off.
    const int budget = portal.rules ? (portal.rules->follow_details ? portal.rules->max_details : 0)
                                    : 10;
    int spent = 0;
    for (auto& listing : report.listings) {
      if (spent >= budget) break;
      if (!listing.description.empty() && !listing.company.empty()) continue;
      if (listing.url.empty()) continue;
      // Spent before the page is opened, so a page that fails uses up budget too, while complete
      // listings and those without a URL cost nothing.
      ++spent;
      auto page = open(listing.url, false);
      if (!page) continue;
      auto postings = job_postings_in(*page);
      if (!postings.empty()) listing.complete_from(postings.front());
    }
  }

  void run() {
    const auto& rules = portal.rules;
    const std::string start = rules && !rules->list_url.empty() ? rules->list_url : portal.fallback_url;
    // A feed named in the rules is the only source then: if it fails, the start page is not opened
    // instead.
    if (rules && !rules->feed_url.empty()) {
      read_feed_at(rules->feed_url);
    } else if (auto page = open(start, rules && rules->browser)) {
      if (is_feed(*page)) {
        report.listings = read_feed(*page);
        report.method = "feed";
      } else {
        const auto feeds = announced_feeds(*page);
        // Rules that describe items take precedence over an announced feed. Only the first
        // announced feed is tried, and if it gives no listings the page already opened is still
        // searched for JSON-LD.
        if (!feeds.empty() && !(rules && rules->items)) read_feed_at(feeds.front());
        if (report.listings.empty()) {
          report.listings = job_postings_in(*page);
          if (!report.listings.empty()) report.method = "json-ld";
        }
        if (report.listings.empty() && rules && rules->items) {
          // The document is handed over here, so nothing after this branch may use the page.
          read_rules_pages(std::move(*page), *rules, rules->browser);
        } else if (report.listings.empty() && report.errors.empty()) {
          report.errors.push_back("No feed, JSON-LD job postings or extraction rules found on " +
                                  start + " (extraction rules for " + portal.name +
                                  " go in KOR_SCRAPER_DIR/" + portal.id + ".json)");
        }
      }
    }
    // Cut before the details are read, so that no requests are spent on listings that would be
    // dropped.
    if (report.listings.size() > portal.result_limit) report.listings.resize(portal.result_limit);
    complete_details();
  }
};

}  // namespace

PortalReport scrape_portal(const PortalTarget& portal, PoliteFetcher& fetcher,
                           const BrowserSource& browser,
                           const std::function<void(const std::string&)>& progress) {
  PortalReport report;
  Reader{portal, fetcher, browser, progress, report}.run();
  return report;
}

}  // namespace korvane::runner
