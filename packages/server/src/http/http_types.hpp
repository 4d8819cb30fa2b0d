#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::server {

enum class Method { get, head, post, put, patch, del, options, other };

Method parse_method(std::string_view text);
std::string_view method_name(Method method);  // "GET", "POST", …

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One HTTP request as the API sees it: no sockets, so handlers and the dispatcher can be
// exercised directly in tests.
struct HttpRequest {
  Method method = Method::get;
  std::string target;  // path and query as sent
  std::string path;    // the path as sent (still percent-encoded), without the query
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
  HeaderList headers;                                      // names in lower case
  std::string body;

  // Builds path and query from `target`; fails (returns false) on malformed encoding.
  bool parse_target();
  std::optional<std::string_view> header(std::string_view lower_case_name) const;
  std::optional<std::string> query_value(std::string_view name) const;
  // The value of one cookie, if the request carries it.
  std::optional<std::string> cookie(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  HeaderList headers;
  bool omit_body = false;  // HEAD: headers (with the GET length) only

  void set_header(std::string name, std::string value);
  // A header the answer already carries (names compared as set, case and all).
  std::optional<std::string_view> header(std::string_view name) const;
};

HttpResponse json_response(int status, const nlohmann::json& body);
HttpResponse json_response(const nlohmann::json& body);
HttpResponse error_response(int status, std::string_view message);
HttpResponse no_content();

// Percent-decoding for paths and query components ('+' is a space only in queries).
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space);

}  // namespace korvane::server
