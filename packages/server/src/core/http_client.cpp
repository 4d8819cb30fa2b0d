#include "core/http_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <optional>

namespace korvane::server {
namespace {

constexpr std::size_t max_body = 4 * 1024 * 1024;

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const std::size_t bytes = size * count;
  if (body->size() + bytes > max_body) return 0;  // aborts the transfer
  body->append(data, bytes);
  return bytes;
}

// One request; `body` set makes it a POST of that JSON text.
FetchResult perform(const std::string& url, FetchHeaders headers,
                    const std::optional<std::string>& body, std::chrono::milliseconds timeout) {
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return std::unexpected(FetchError{FetchFailure::error, "HTTP client unavailable"});
  if (body) headers.emplace_back("Content-Type", "application/json");
  std::unique_ptr<curl_slist, HeaderListDeleter> header_list;
  for (const auto& [name, value] : headers) {
    const auto line = name + ": " + value;
    header_list.reset(curl_slist_append(header_list.release(), line.c_str()));
  }
  FetchResponse response;
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "korvane-server");
  // Job boards answer large listings compressed when asked.
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  if (body) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  const CURLcode code = curl_easy_perform(curl);
  switch (code) {
    case CURLE_OK:
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
      return response;
    case CURLE_OPERATION_TIMEDOUT:
      return std::unexpected(FetchError{FetchFailure::timeout, "no answer within the time-out"});
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return std::unexpected(FetchError{FetchFailure::unreachable, curl_easy_strerror(code)});
    default:
      return std::unexpected(FetchError{FetchFailure::error, curl_easy_strerror(code)});
  }
}

}  // namespace

FetchResult CurlFetcher::get(const std::string& url, const FetchHeaders& headers,
                             std::chrono::milliseconds timeout) {
  return perform(url, headers, std::nullopt, timeout);
}

FetchResult CurlFetcher::post_json(const std::string& url, const FetchHeaders& headers,
                                   const std::string& body, std::chrono::milliseconds timeout) {
  return perform(url, headers, body, timeout);
}

}  // namespace korvane::server
