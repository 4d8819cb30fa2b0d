#include "stack/json_reader.hpp"

#include <algorithm>
#include <cstdint>

namespace korvane::desktop::json {
namespace {

constexpr std::size_t kMaxDepth = 128;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<Value> document() {
    skip_whitespace();
    auto value = parse_value(0);
    if (!value) return value;
    skip_whitespace();
    if (!at_end()) return error("trailing characters");
    return value;
  }

 private:
  std::string_view text_;
  std::size_t offset_ = 0;
  Position position_;

  bool at_end() const { return offset_ >= text_.size(); }
  char peek() const { return text_[offset_]; }

  void advance() {
    const char c = text_[offset_++];
    if (c == '\n') {
      ++position_.line;
      position_.column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++position_.column;  // columns count characters, not UTF-8 continuation bytes
    }
  }

  std::unexpected<Error> error(std::string_view what) const {
    return fail(std::string(what) + describe(position_));
  }

  void skip_whitespace() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
      advance();
    }
  }

  bool consume_word(std::string_view word) {
    if (text_.substr(offset_, word.size()) != word) return false;
    for (std::size_t i = 0; i < word.size(); ++i) advance();
    return true;
  }

  Result<Value> parse_value(std::size_t depth) {
    if (at_end()) return error("EOF while parsing a value");
    if (depth > kMaxDepth) return error("recursion limit exceeded");
    Value value;
    value.position = position_;
    switch (peek()) {
      case '{':
        return parse_object(std::move(value), depth);
      case '[':
        return parse_array(std::move(value), depth);
      case '"': {
        auto text = parse_string();
        if (!text) return std::unexpected(text.error());
        value.type = Value::Type::string;
        value.text = std::move(*text);
        return value;
      }
      case 't':
      case 'f':
        value.type = Value::Type::boolean;
        value.boolean = peek() == 't';
        if (consume_word(value.boolean ? "true" : "false")) return value;
        return error("expected value");
      case 'n':
        if (consume_word("null")) return value;
        return error("expected value");
      default:
        return parse_number(std::move(value));
    }
  }

  Result<Value> parse_object(Value value, std::size_t depth) {
    value.type = Value::Type::object;
    advance();  // '{'
    skip_whitespace();
    if (!at_end() && peek() == '}') {
      advance();
      return value;
    }
    for (;;) {
      skip_whitespace();
      if (at_end()) return error("EOF while parsing an object");
      if (peek() != '"') return error("key must be a string");
      const Position key_position = position_;
      auto key = parse_string();
      if (!key) return std::unexpected(key.error());
      if (value.find(*key) != nullptr) {
        return fail("duplicate key `" + *key + "`" + describe(key_position));
      }
      skip_whitespace();
      if (at_end() || peek() != ':') return error("expected `:`");
      advance();
      skip_whitespace();
      auto member = parse_value(depth + 1);
      if (!member) return member;
      value.members.push_back(Member{std::move(*key), std::move(*member)});
      skip_whitespace();
      if (at_end()) return error("EOF while parsing an object");
      if (peek() == '}') {
        advance();
        return value;
      }
      if (peek() != ',') return error("expected `,` or `}`");
      advance();
    }
  }

  Result<Value> parse_array(Value value, std::size_t depth) {
    value.type = Value::Type::array;
    advance();  // '['
    skip_whitespace();
    if (!at_end() && peek() == ']') {
      advance();
      return value;
    }
    for (;;) {
      skip_whitespace();
      auto item = parse_value(depth + 1);
      if (!item) return item;
      value.items.push_back(std::move(*item));
      skip_whitespace();
      if (at_end()) return error("EOF while parsing a list");
      if (peek() == ']') {
        advance();
        return value;
      }
      if (peek() != ',') return error("expected `,` or `]`");
      advance();
    }
  }

  Result<Value> parse_number(Value value) {
    value.type = Value::Type::number;
    const std::size_t start = offset_;
    const auto digits = [&] {
      const std::size_t before = offset_;
      while (!at_end() && peek() >= '0' && peek() <= '9') advance();
      return offset_ - before;
    };
    if (!at_end() && peek() == '-') advance();
    if (at_end() || peek() < '0' || peek() > '9') return error("expected value");
    if (peek() == '0') {
      advance();
    } else {
      digits();
    }
    if (!at_end() && peek() == '.') {
      advance();
      if (digits() == 0) return error("invalid number");
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      advance();
      if (!at_end() && (peek() == '+' || peek() == '-')) advance();
      if (digits() == 0) return error("invalid number");
    }
    value.text = std::string(text_.substr(start, offset_ - start));
    return value;
  }

  Result<std::uint32_t> parse_hex4() {
    std::uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return error("EOF while parsing a string");
      const char c = peek();
      unit <<= 4;
      if (c >= '0' && c <= '9') {
        unit |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        unit |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        unit |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return error("invalid escape");
      }
      advance();
    }
    return unit;
  }

  static void append_utf8(std::string& out, std::uint32_t code_point) {
    if (code_point < 0x80) {
      out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
      out += static_cast<char>(0xC0 | (code_point >> 6));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
      out += static_cast<char>(0xE0 | (code_point >> 12));
      out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code_point >> 18));
      out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
  }

  Result<std::uint32_t> parse_unicode_escape() {
    auto unit = parse_hex4();
    if (!unit) return unit;
    if (*unit >= 0xDC00 && *unit <= 0xDFFF) return error("lone leading surrogate in hex escape");
    if (*unit < 0xD800 || *unit > 0xDBFF) return unit;
    if (!consume_word("\\u")) return error("unexpected end of hex escape");
    auto low = parse_hex4();
    if (!low) return low;
    if (*low < 0xDC00 || *low > 0xDFFF) return error("lone leading surrogate in hex escape");
    return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
  }

  Result<std::string> parse_string() {
    advance();  // opening quote
    std::string out;
    for (;;) {
      if (at_end()) return error("EOF while parsing a string");
      const char c = peek();
      if (c == '"') {
        advance();
        return out;
      }
      if (static_cast<unsigned char>(c) < 0x20) {
        return error("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (c != '\\') {
        out += c;
        advance();
        continue;
      }
      advance();
      if (at_end()) return error("EOF while parsing a string");
      const char escape = peek();
      advance();
      switch (escape) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          auto code_point = parse_unicode_escape();
          if (!code_point) return std::unexpected(code_point.error());
          append_utf8(out, *code_point);
          break;
        }
        default:
          return error("invalid escape");
      }
    }
  }
};

}  // namespace

std::string describe(Position position) {
  return " at line " + std::to_string(position.line) + " column " + std::to_string(position.column);
}

const Value* Value::find(std::string_view key) const {
  auto it = std::find_if(members.begin(), members.end(),
                         [&](const Member& member) { return member.key == key; });
  return it == members.end() ? nullptr : &it->value;
}

bool Value::is_integer_literal() const {
  return type == Type::number && text.find_first_of(".eE") == std::string::npos;
}

Result<Value> parse(std::string_view text) {
  return Parser(text).document();
}

}  // namespace korvane::desktop::json
