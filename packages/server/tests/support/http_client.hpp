#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace korvane::server::testing {

struct HttpResult {
  long status = 0;  // 0 when no answer arrived
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case

  nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// One HTTP request with libcurl (no connection reuse; tests want each request on its own).
HttpResult http_request(const std::string& method, const std::string& url,
                        const Headers& headers = {}, const std::string& body = {});

Headers bearer(const std::string& key);

}  // namespace korvane::server::testing
