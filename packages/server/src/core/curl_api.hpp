#pragma once

#include <curl/curl.h>

#include <memory>

#include "core/status.hpp"

namespace korvane::server {

// libcurl's entry points. libcurl is opened with the first outbound request rather than
// linked: linked, it loads TLS, Kerberos, LDAP, SSH and some twenty more libraries (about
// 4 MB resident) into every server at start, whether it ever calls out or not.
struct CurlApi {
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
};

// Handles that free themselves through the library they came from.
struct CurlEasyDeleter {
  const CurlApi* api;
  void operator()(CURL* handle) const { api->easy_cleanup(handle); }
};
struct CurlMultiDeleter {
  const CurlApi* api;
  void operator()(CURLM* handle) const { api->multi_cleanup(handle); }
};
struct CurlHeaderListDeleter {
  const CurlApi* api;
  void operator()(curl_slist* list) const { api->slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlHeaderListDeleter>;

// libcurl, opened and initialised once for the process (thread-safe); unavailable, naming
// why, when it is missing or cannot start.
Result<const CurlApi*> curl_api();

}  // namespace korvane::server
