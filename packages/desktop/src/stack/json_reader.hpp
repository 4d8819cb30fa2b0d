#pragma once

// A strict JSON reader (RFC 8259) that keeps where every value starts, so that a
// caller can name the line and column of a value it rejects. Duplicate keys in one
// object are an error.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace korvane::desktop::json {

struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
};

// " at line L column C", the suffix of every message about a place in the text.
std::string describe(Position position);

struct Member;

struct Value {
  enum class Type { null, boolean, number, string, array, object };
  Type type = Type::null;
  Position position;
  bool boolean = false;
  std::string text;  // a string's decoded value, or a number's literal as written
  std::vector<Value> items;
  std::vector<Member> members;

  const Value* find(std::string_view key) const;
  bool is_integer_literal() const;
};

struct Member {
  std::string key;
  Value value;
};

// The document's single value; the error message names what is wrong and where.
Result<Value> parse(std::string_view text);

}  // namespace korvane::desktop::json
