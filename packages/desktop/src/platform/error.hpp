#pragma once

#include <expected>
#include <string>

namespace korvane::desktop {

// The few error kinds callers branch on; everything else is `other` and only shown.
enum class ErrorKind {
  other,
  invalid_input,  // e.g. terminating a process that is already gone
  timed_out,
};

struct Error {
  ErrorKind kind = ErrorKind::other;
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message, ErrorKind kind = ErrorKind::other) {
  return std::unexpected(Error{kind, std::move(message)});
}

}  // namespace korvane::desktop
