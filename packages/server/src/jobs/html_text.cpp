#include "jobs/html_text.hpp"

#include <array>
#include <charconv>
#include <cstdint>

#include "core/text.hpp"

namespace korvane::server {
namespace {

void append_utf8(std::string& out, std::uint32_t code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> named_entities{{
    {"amp", "&"},
    {"lt", "<"},
    {"gt", ">"},
    {"quot", "\""},
    {"apos", "'"},
    {"nbsp", " "},
    {"ndash", "–"},
    {"mdash", "—"},
    {"hellip", "…"},
    {"rsquo", "’"},
    {"lsquo", "‘"},
    {"rdquo", "”"},
    {"ldquo", "“"},
    {"bull", "•"},
}};

// Tags whose end (or whose start, for <br> and <li>) breaks the line.
bool breaks_line(std::string_view name) {
  static constexpr std::array<std::string_view, 16> blocks{
      "p",  "div", "br", "li", "ul", "ol",    "h1",      "h2",
      "h3", "h4",  "h5", "h6", "tr", "table", "section", "blockquote"};
  for (auto block : blocks) {
    if (name == block) return true;
  }
  return false;
}

// Spaces evened out per line; at most one empty line in a row; no empty line at either end.
std::string tidy_lines(std::string_view text) {
  std::string out;
  int pending_breaks = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = std::min(text.find('\n', start), text.size());
    const auto line = collapse_spaces(text.substr(start, end - start));
    if (line.empty()) {
      ++pending_breaks;
    } else {
      if (!out.empty()) out.append(std::min(pending_breaks + 1, 2), '\n');
      pending_breaks = 0;
      out += line;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string decode_entities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto semicolon = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    if (semicolon == std::string_view::npos || semicolon - i > 10) {
      out += text[i];
      continue;
    }
    const auto name = text.substr(i + 1, semicolon - i - 1);
    bool decoded = false;
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const auto digits = name.substr(hex ? 2 : 1);
      std::uint32_t code = 0;
      const auto [end, error] =
          std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
      if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty()) {
        append_utf8(out, code);
        decoded = true;
      }
    } else {
      for (const auto& [entity, value] : named_entities) {
        if (entity == name) {
          out += value;
          decoded = true;
          break;
        }
      }
    }
    if (decoded) {
      i = semicolon;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string html_to_text(std::string_view html) {
  std::string source;
  if (html.find('<') == std::string_view::npos && html.find("&lt;") != std::string_view::npos) {
    source = decode_entities(html);
    html = source;
  }
  std::string text;
  std::string_view skip_until;  // the closing tag of script or style
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] != '<') {
      if (skip_until.empty()) text += html[i];
      continue;
    }
    const auto close = html.find('>', i);
    if (close == std::string_view::npos) {
      if (skip_until.empty()) text.append(html.substr(i));
      break;
    }
    const auto tag = to_lower(html.substr(i + 1, close - i - 1));
    i = close;
    const bool closing = !tag.empty() && tag[0] == '/';
    const auto name_start = closing ? 1u : 0u;
    const auto name_end = tag.find_first_of(" \t\r\n/", name_start);
    const std::string name = tag.substr(
        name_start, name_end == std::string::npos ? std::string::npos : name_end - name_start);
    if (!skip_until.empty()) {
      if (closing && name == skip_until) skip_until = {};
      continue;
    }
    if (!closing && (name == "script" || name == "style")) {
      skip_until = name == "script" ? "script" : "style";
      continue;
    }
    if (name == "li") {
      // The next item (or the list's end) breaks the line after this one.
      if (!closing) text += "\n• ";
    } else if (breaks_line(name)) {
      text += '\n';
    } else if (name == "td" || name == "th") {
      text += ' ';
    }
  }
  return tidy_lines(decode_entities(text));
}

}  // namespace korvane::server
