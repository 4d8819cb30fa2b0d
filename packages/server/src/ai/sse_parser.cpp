#include "ai/sse_parser.hpp"

namespace korvane::server {

void SseParser::take_line() {
  if (line_.front() == ':') {  // a comment, often a keep-alive
    line_.clear();
    return;
  }
  const auto colon = line_.find(':');
  const std::string_view field = std::string_view(line_).substr(0, colon);
  std::string_view value;
  if (colon != std::string::npos) {
    value = std::string_view(line_).substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  }
  if (field == "data") {
    if (has_data_) current_.data += '\n';
    current_.data += value;
    has_data_ = true;
  } else if (field == "event") {
    current_.event = value;
  }
  line_.clear();
}

void SseParser::reset_event() {
  current_.event.clear();
  current_.data.clear();
  has_data_ = false;
}

}  // namespace korvane::server
