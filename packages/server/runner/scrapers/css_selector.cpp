#include "scrapers/css_selector.hpp"

#include <cctype>
#include <vector>

namespace korvane::runner {
namespace {

using server::fail;
using server::Result;
using server::Status;

// An XPath string literal for any text.
std::string literal(std::string_view text) {
  if (text.find('\'') == std::string_view::npos) return "'" + std::string(text) + "'";
  if (text.find('"') == std::string_view::npos) return "\"" + std::string(text) + "\"";
  std::string out = "concat(";
  std::size_t start = 0;
  while (true) {
    const auto quote = text.find('\'', start);
    out += "'" + std::string(text.substr(start, quote - start)) + "'";
    if (quote == std::string_view::npos) break;
    out += ", \"'\", ";
    start = quote + 1;
  }
  return out + ")";
}

class Parser {
 public:
  Parser(std::string_view text, bool relative) : text_(text), relative_(relative) {}

  Result<std::string> group() {
    std::string out;
    while (true) {
      auto one = selector();
      if (!one) return one;
      out += (out.empty() ? "" : " | ") + *one;
      skip_spaces();
      if (at_end()) return out;
      if (peek() != ',') return error("unexpected '" + std::string(1, peek()) + "'");
      ++at_;
    }
  }

 private:
  Result<std::string> selector() {
    skip_spaces();
    std::string out = relative_ ? ".//" : "//";
    while (true) {
      auto step = compound();
      if (!step) return step;
      out += *step;
      const bool spaced = skip_spaces();
      if (at_end() || peek() == ',') return out;
      // The axis to the next element: its prefix before that element's step.
      switch (peek()) {
        case '>':
          out += "/";
          break;
        case '+':
          out += "/following-sibling::*[1]/self::";
          break;
        case '~':
          out += "/following-sibling::";
          break;
        default:
          if (!spaced) return error("unexpected '" + std::string(1, peek()) + "'");
          out += "//";
          continue;
      }
      ++at_;
      skip_spaces();
    }
  }

  // One element step: a name test and its predicates ("div[...][...]").
  Result<std::string> compound() {
    std::string name = "*";
    bool named = false;
    if (!at_end() && (std::isalpha(static_cast<unsigned char>(peek())) || peek() == '*')) {
      named = true;
      if (peek() == '*') {
        ++at_;
      } else {
        name = lower(identifier());
      }
    }
    std::string predicates;
    while (!at_end()) {
      auto predicate = simple();
      if (!predicate) return fail(predicate.error());
      if (predicate->empty()) break;
      predicates += "[" + *predicate + "]";
    }
    if (!named && predicates.empty()) return error("a selector is missing");
    return name + predicates;
  }

  // One #id, .class, [attribute] or :pseudo as an XPath condition; empty when none follows.
  Result<std::string> simple() {
    const char c = peek();
    if (c == '#' || c == '.') {
      ++at_;
      const auto name = identifier();
      if (name.empty()) return error(std::string("a name is missing after '") + c + "'");
      if (c == '#') return "@id=" + literal(name);
      return "contains(concat(' ', normalize-space(@class), ' '), " + literal(" " + name + " ") +
             ")";
    }
    if (c == '[') return attribute_condition();
    if (c == ':') return pseudo();
    return std::string();
  }

  Result<std::string> attribute_condition() {
    ++at_;  // [
    skip_spaces();
    const auto name = lower(identifier());
    if (name.empty()) return error("an attribute name is missing");
    skip_spaces();
    if (peek() == ']') {
      ++at_;
      return "@" + name;
    }
    std::string op;
    while (!at_end() && std::string_view("=~^$*|").find(peek()) != std::string_view::npos) op += text_[at_++];
    skip_spaces();
    auto value = quoted_or_identifier();
    if (!value) return value;
    skip_spaces();
    if (peek() != ']') return error("']' is missing");
    ++at_;
    const auto attr = "@" + name;
    const auto v = literal(*value);
    if (op == "=") return attr + "=" + v;
    if (op == "~=") {
      return "contains(concat(' ', normalize-space(" + attr + "), ' '), " + literal(" " + *value + " ") + ")";
    }
    if (op == "^=") return "starts-with(" + attr + ", " + v + ")";
    if (op == "$=") {
      return "substring(" + attr + ", string-length(" + attr + ") - string-length(" + v +
             ") + 1) = " + v;
    }
    if (op == "*=") return "contains(" + attr + ", " + v + ")";
    if (op == "|=") return attr + "=" + v + " or starts-with(" + attr + ", " + literal(*value + "-") + ")";
    return error("unknown attribute operator '" + op + "'");
  }

  Result<std::string> pseudo() {
    ++at_;  // :
    const auto name = lower(identifier());
    if (name == "first-child") return std::string("not(preceding-sibling::*)");
    if (name == "last-child") return std::string("not(following-sibling::*)");
    if (name == "nth-child" || name == "nth-of-type") {
      if (peek() != '(') return error("'(' is missing after :" + name);
      ++at_;
      std::string digits;
      while (!at_end() && std::isdigit(static_cast<unsigned char>(peek()))) digits += text_[at_++];
      if (digits.empty() || peek() != ')') return error(":" + name + " takes a number");
      ++at_;
      const auto n = std::stoi(digits);
      if (name == "nth-of-type") return "position() = " + std::to_string(n);
      return "count(preceding-sibling::*) = " + std::to_string(n - 1);
    }
    if (name == "not") {
      if (peek() != '(') return error("'(' is missing after :not");
      ++at_;
      auto inner = simple();
      if (!inner) return inner;
      std::string condition = *inner;
      if (condition.empty()) {
        const auto tag = lower(identifier());
        if (tag.empty()) return error(":not takes a simple selector");
        condition = "self::" + tag;
      }
      if (peek() != ')') return error("')' is missing after :not");
      ++at_;
      return "not(" + condition + ")";
    }
    return error("the pseudo-class :" + name + " is not supported");
  }

  Result<std::string> quoted_or_identifier() {
    const char quote = peek();
    if (quote == '"' || quote == '\'') {
      ++at_;
      const auto end = text_.find(quote, at_);
      if (end == std::string_view::npos) return error("a quote is not closed");
      std::string value(text_.substr(at_, end - at_));
      at_ = end + 1;
      return value;
    }
    auto value = identifier();
    if (value.empty()) return error("a value is missing");
    return value;
  }

  std::string identifier() {
    std::string out;
    while (!at_end()) {
      const char c = peek();
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
          static_cast<unsigned char>(c) >= 0x80) {
        out += c;
        ++at_;
      } else if (c == '\\' && at_ + 1 < text_.size()) {
        out += text_[at_ + 1];
        at_ += 2;
      } else {
        break;
      }
    }
    return out;
  }

  static std::string lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
  bool skip_spaces() {
    const auto start = at_;
    while (!at_end() && std::isspace(static_cast<unsigned char>(peek()))) ++at_;
    return at_ > start;
  }
  bool at_end() const { return at_ >= text_.size(); }
  char peek() const { return at_end() ? '\0' : text_[at_]; }
  std::unexpected<Status> error(const std::string& what) const {
    return fail(Status::invalid("The CSS selector \"" + std::string(text_) + "\" cannot be read: " + what));
  }

  std::string_view text_;
  bool relative_;
  std::size_t at_ = 0;
};

}  // namespace

Result<std::string> css_to_xpath(std::string_view selector, bool relative) {
  if (selector.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return fail(Status::invalid("A CSS selector is empty"));
  }
  return Parser(selector, relative).group();
}

}  // namespace korvane::runner
