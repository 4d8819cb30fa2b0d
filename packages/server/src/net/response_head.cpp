#include "net/response_head.hpp"

#include <algorithm>
#include <boost/beast/http/status.hpp>
#include <charconv>
#include <string_view>

#include "core/text.hpp"

namespace korvane::server::net {
namespace {

bool carries(const HttpResponse& answer, std::string_view name) {
  return std::ranges::any_of(
      answer.headers, [&](const auto& header) { return equals_ignoring_case(header.first, name); });
}

void append_header(std::string& head, std::string_view name, std::string_view value) {
  head.append(name).append(": ").append(value).append("\r\n");
}

void append_number(std::string& head, std::size_t number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  head.append(digits, end);
}

}  // namespace

std::string response_head(const HttpResponse& answer, bool keep_alive) {
  std::string head;
  head.reserve(256);
  head.append("HTTP/1.1 ");
  append_number(head, static_cast<std::size_t>(answer.status));
  head.push_back(' ');
  head.append(
      boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(answer.status)));
  head.append("\r\n");
  if (!carries(answer, "Server")) append_header(head, "Server", "korvane-server");
  if (!answer.content_type.empty() && !carries(answer, "Content-Type")) {
    append_header(head, "Content-Type", answer.content_type);
  }
  for (const auto& [name, value] : answer.headers) {
    if (equals_ignoring_case(name, "Content-Length") || equals_ignoring_case(name, "Connection"))
      continue;
    append_header(head, name, value);
  }
  if (!keep_alive) append_header(head, "Connection", "close");
  head.append("Content-Length: ");
  append_number(head, answer.body.size());
  head.append("\r\n\r\n");
  return head;
}

}  // namespace korvane::server::net
