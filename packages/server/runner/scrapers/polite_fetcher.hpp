#pragma once

#include <chrono>
#include <map>
#include <string>

#include "core/status.hpp"

namespace korvane::runner {

struct FetchedPage {
  long status = 0;
  std::string url;  // after redirects
  std::string content_type;
  std::string body;
};

// Fetches pages the way a considerate visitor would: one request at a time, a pause between
// two requests to the same host, a User-Agent that says who is asking, redirects followed
// only to http and https (at most five), pages capped in size, every request bounded by a
// time-out.
class PoliteFetcher {
 public:
  PoliteFetcher(std::string user_agent, std::chrono::milliseconds timeout)
      : user_agent_(std::move(user_agent)), timeout_(timeout) {}

  // The page, or an error naming the URL and what went wrong (HTTP status included).
  server::Result<FetchedPage> get(const std::string& url, std::chrono::milliseconds pause);

 private:
  std::string user_agent_;
  std::chrono::milliseconds timeout_;
  std::map<std::string, std::chrono::steady_clock::time_point> last_request_;
};

// The User-Agent of Korvane's scrapers.
std::string scraper_user_agent();

}  // namespace korvane::runner
