#include "core/http_client.hpp"

#include <optional>

#include "core/curl_api.hpp"

namespace korvane::server {
namespace {

constexpr std::size_t default_max_body = 4 * 1024 * 1024;

struct Received {
  std::string body;
  std::size_t max_body;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* received = static_cast<Received*>(user);
  const std::size_t bytes = size * count;
  if (received->body.size() + bytes > received->max_body) return 0;  // aborts the transfer
  received->body.append(data, bytes);
  return bytes;
}

// A POST body with its content type.
struct Upload {
  const std::string& body;
  const std::string& content_type;
};

// One request; an upload makes it a POST.
FetchResult perform(const std::string& url, FetchHeaders headers, std::optional<Upload> upload,
                    std::chrono::milliseconds timeout, std::size_t max_body = default_max_body) {
  const auto opened = curl_api();
  if (!opened) {
    return std::unexpected(
        FetchError{FetchFailure::error, "HTTP client unavailable: " + opened.error().message()});
  }
  const CurlApi& api = **opened;
  CurlEasy handle(api.easy_init(), CurlEasyDeleter{&api});
  if (!handle) return std::unexpected(FetchError{FetchFailure::error, "HTTP client unavailable"});
  if (upload) headers.emplace_back("Content-Type", upload->content_type);
  CurlHeaderList header_list(nullptr, CurlHeaderListDeleter{&api});
  for (const auto& [name, value] : headers) {
    const auto line = name + ": " + value;
    header_list.reset(api.slist_append(header_list.release(), line.c_str()));
  }
  FetchResponse response;
  Received received{{}, max_body};
  CURL* curl = handle.get();
  api.easy_setopt(curl, CURLOPT_URL, url.c_str());
  api.easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.get());
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  api.easy_setopt(curl, CURLOPT_USERAGENT, "korvane-server");
  // Job boards answer large listings compressed when asked.
  api.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  if (upload) {
    api.easy_setopt(curl, CURLOPT_POST, 1L);
    api.easy_setopt(curl, CURLOPT_POSTFIELDS, upload->body.data());
    api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                    static_cast<curl_off_t>(upload->body.size()));
  }
  const CURLcode code = api.easy_perform(curl);
  switch (code) {
    case CURLE_OK: {
      api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
      const char* type = nullptr;
      api.easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
      if (type != nullptr) response.content_type = type;
      response.body = std::move(received.body);
      return response;
    }
    case CURLE_OPERATION_TIMEDOUT:
      return std::unexpected(FetchError{FetchFailure::timeout, "no answer within the time-out"});
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return std::unexpected(FetchError{FetchFailure::unreachable, api.easy_strerror(code)});
    default:
      return std::unexpected(FetchError{FetchFailure::error, api.easy_strerror(code)});
  }
}

}  // namespace

FetchResult CurlFetcher::get(const std::string& url, const FetchHeaders& headers,
                             std::chrono::milliseconds timeout) {
  return perform(url, headers, std::nullopt, timeout);
}

FetchResult CurlFetcher::post_json(const std::string& url, const FetchHeaders& headers,
                                   const std::string& body, std::chrono::milliseconds timeout) {
  static const std::string json_type = "application/json";
  return perform(url, headers, Upload{body, json_type}, timeout);
}

FetchResult CurlFetcher::post(const std::string& url, const FetchHeaders& headers,
                              const std::string& body, const std::string& content_type,
                              std::chrono::milliseconds timeout, std::size_t max_body) {
  return perform(url, headers, Upload{body, content_type}, timeout, max_body);
}

}  // namespace korvane::server
