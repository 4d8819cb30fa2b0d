#include "core/curl_api.hpp"

#include <fmt/format.h>

#include "core/log.hpp"
#include "core/shared_library.hpp"

namespace korvane::server {
namespace {

// The library of the libcurl version whose header this is compiled against.
constexpr const char* kCurlLibrary = "libcurl.so.4";

Result<CurlApi> open_curl() {
  auto curl = SharedLibrary::open(kCurlLibrary);
  if (!curl) return fail(curl.error());
  CurlApi api;
  decltype(&curl_global_init) global_init = nullptr;
  const bool complete = curl->find(global_init, "curl_global_init") &&
                        curl->find(api.easy_init, "curl_easy_init") &&
                        curl->find(api.easy_setopt, "curl_easy_setopt") &&
                        curl->find(api.easy_perform, "curl_easy_perform") &&
                        curl->find(api.easy_getinfo, "curl_easy_getinfo") &&
                        curl->find(api.easy_strerror, "curl_easy_strerror") &&
                        curl->find(api.easy_cleanup, "curl_easy_cleanup") &&
                        curl->find(api.slist_append, "curl_slist_append") &&
                        curl->find(api.slist_free_all, "curl_slist_free_all") &&
                        curl->find(api.multi_init, "curl_multi_init") &&
                        curl->find(api.multi_add_handle, "curl_multi_add_handle") &&
                        curl->find(api.multi_perform, "curl_multi_perform") &&
                        curl->find(api.multi_poll, "curl_multi_poll") &&
                        curl->find(api.multi_wakeup, "curl_multi_wakeup") &&
                        curl->find(api.multi_info_read, "curl_multi_info_read") &&
                        curl->find(api.multi_remove_handle, "curl_multi_remove_handle") &&
                        curl->find(api.multi_cleanup, "curl_multi_cleanup");
  if (!complete) return fail(Status::unavailable(fmt::format("{} is too old", kCurlLibrary)));
  if (const CURLcode started = global_init(CURL_GLOBAL_DEFAULT); started != CURLE_OK) {
    return fail(Status::unavailable(
        fmt::format("{} could not start (code {})", kCurlLibrary, static_cast<int>(started))));
  }
  curl->keep_open();  // handles made from it live anywhere in the process
  return api;
}

}  // namespace

Result<const CurlApi*> curl_api() {
  static const auto api = [] {
    auto opened = open_curl();
    if (!opened) log_info("Outbound HTTP is unavailable: {}", opened.error().message());
    return opened;
  }();
  if (!api) return fail(api.error());
  return &*api;
}

}  // namespace korvane::server
