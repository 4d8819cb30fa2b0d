/*
 * Downloads single pages over HTTP with libcurl and spaces out requests to the same host. A call
 * looks up when its host was last asked, sleeps for whatever is left of the pause, runs one
 * blocking transfer and stamps the host again. The stamps live in the PoliteFetcher object, so the
 * spacing holds only among calls on the same object. Transport failures and HTTP statuses from 400
 * up both come back as errors, so a page that is returned has a status below 400.
 */
#include "scrapers/polite_fetcher.hpp"

#include <curl/curl.h>

#include <memory>
#include <thread>

#include "automation/run_requests.hpp"

namespace korvane::runner {
namespace {

using server::fail;
using server::Status;

constexpr std::size_t max_page = 8 * 1024 * 1024;

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  // Returning fewer bytes than were delivered makes libcurl end with CURLE_WRITE_ERROR, which
  // get() words as a size problem. A body of exactly 8,388,608 bytes still passes; one byte more
  // is refused.
  if (body->size() + size * count > max_page) return 0;  // aborts the transfer
  body->append(data, size * count);
  return size * count;
}

}  // namespace

std::string scraper_user_agent() {
  return "Korvane/" KORVANE_VERSION
         " (job-search workspace; reads public job listings for its user, one page at a time)";
}

server::Result<FetchedPage> PoliteFetcher::get(const std::string& url,
                                               std::chrono::milliseconds pause) {
  const auto host = server::url_host(url);
  if (host.empty()) return fail(Status::invalid("Not a web address: " + url));
  // A host without an entry goes ahead at once. With a pause of 1500 ms and a last request that
  // ended 400 ms ago, the call sleeps 1100 ms.
  if (auto last = last_request_.find(host); last != last_request_.end()) {
    const auto ready = last->second + pause;
    if (ready > std::chrono::steady_clock::now()) std::this_thread::sleep_until(ready);
  }
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail(Status::unavailable("libcurl could not be started"));
  FetchedPage page;
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  // Keeps libcurl from using signals for its time-outs, which is unsuitable in a process with
  // several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent_.c_str());
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout_.count()));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &page.body);
  const CURLcode code = curl_easy_perform(handle);
  // Stamped after the transfer and before its outcome is checked, so the pause runs from the end
  // of a request and failed requests count too.
  last_request_[host] = std::chrono::steady_clock::now();
  if (code != CURLE_OK) {
    const auto reason = code == CURLE_WRITE_ERROR ? "the page is larger than 8 MiB"
                                                  : curl_easy_strerror(code);
    return fail(Status::unavailable(url + " could not be read: " + reason));
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &page.status);
  // libcurl owns the strings it hands out here, so they are copied into the page before the handle
  // is cleaned up.
  char* effective = nullptr;
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
  page.url = effective ? effective : url;
  char* type = nullptr;
  curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type);
  page.content_type = type ? type : "";
  if (page.status >= 400) {
    return fail(Status::unavailable(url + " answered HTTP " + std::to_string(page.status)));
  }
  return page;
}

}  // namespace korvane::runner
