#include "net/request_head.hpp"

#include <cctype>

namespace korvane::server::net {

HttpRequest to_api_request(http::request<http::string_body>& message) {
  HttpRequest request;
  request.method = parse_method(std::string_view(message.method_string()));
  request.target = std::string(message.target());
  for (const auto& field : message) {
    std::string name(field.name_string());
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    request.headers.emplace_back(std::move(name), std::string(field.value()));
  }
  request.body = std::move(message.body());
  return request;
}

}  // namespace korvane::server::net
