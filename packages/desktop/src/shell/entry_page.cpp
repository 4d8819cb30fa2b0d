#include "shell/entry_page.hpp"

namespace korvane::desktop::shell {
namespace {

constexpr std::string_view kConfigElement = "id=\"kor-runtime-config\"";

// Where the members of the record begin: just after the "{" that opens it.
std::optional<std::size_t> record_start(const std::string& html) {
  const auto element = html.find(kConfigElement);
  if (element == std::string::npos) return std::nullopt;
  const auto tag_end = html.find('>', element);
  if (tag_end == std::string::npos) return std::nullopt;
  const auto brace = html.find_first_not_of(" \t\r\n", tag_end + 1);
  if (brace == std::string::npos || html[brace] != '{') return std::nullopt;
  return brace + 1;
}

}  // namespace

std::string with_entry_page_values(std::string html, const EntryPageValues& values) {
  if (!values.setup_token) return html;
  const auto start = record_start(html);
  if (!start) return html;
  const auto next = html.find_first_not_of(" \t\r\n", *start);
  const bool empty_record = next != std::string::npos && html[next] == '}';
  std::string member = "\"desktopSetupToken\":\"" + *values.setup_token + "\"";
  if (!empty_record) member += ',';
  html.insert(*start, member);
  return html;
}

}  // namespace korvane::desktop::shell
