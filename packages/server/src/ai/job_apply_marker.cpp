#include "ai/job_apply_marker.hpp"

#include "core/json_text.hpp"

namespace korvane::server {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

MarkerMatch match_marker(std::string_view text, std::size_t& length) {
  std::size_t at = 0;
  const auto literal = [&](std::string_view expected) {
    for (const char c : expected) {
      if (at == text.size()) return MarkerMatch::partial;
      if (text[at++] != c) return MarkerMatch::no;
    }
    return MarkerMatch::complete;
  };
  const auto spaces = [&] {
    while (at < text.size() && is_space(text[at])) ++at;
    return at == text.size() ? MarkerMatch::partial : MarkerMatch::complete;
  };
  MarkerMatch matched = literal("{\"action\"");
  if (matched == MarkerMatch::complete) matched = spaces();
  if (matched == MarkerMatch::complete) matched = literal(":");
  if (matched == MarkerMatch::complete) matched = spaces();
  if (matched == MarkerMatch::complete) matched = literal("\"job_apply\"");
  if (matched != MarkerMatch::complete) return matched;
  for (; at < text.size(); ++at) {
    if (text[at] == '{') return MarkerMatch::no;
    if (text[at] == '}') {
      length = at + 1;
      return MarkerMatch::complete;
    }
  }
  return MarkerMatch::partial;
}

std::string JobApplyMarkerFilter::push(std::string_view text) {
  held_ += text;
  return drain(false);
}

std::string JobApplyMarkerFilter::finish() { return drain(true); }

std::string JobApplyMarkerFilter::drain(bool at_end) {
  std::string out;
  std::size_t start = 0;
  while (start < held_.size()) {
    const auto brace = held_.find('{', start);
    if (brace == std::string::npos) {
      out.append(held_, start);
      start = held_.size();
      break;
    }
    out.append(held_, start, brace - start);
    start = brace;
    std::size_t length = 0;
    const auto matched = match_marker(std::string_view(held_).substr(start), length);
    if (matched == MarkerMatch::partial && !at_end && held_.size() - start <= max_held) break;
    if (matched == MarkerMatch::complete) {
      const std::string_view marker = std::string_view(held_).substr(start, length);
      if (check_(marker, parse_json_or_discarded(marker))) out += marker;
      start += length;
    } else {
      out += '{';
      ++start;
    }
  }
  held_.erase(0, start);
  return out;
}

}  // namespace korvane::server
