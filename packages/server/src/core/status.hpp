#pragma once

#include <expected>
#include <string>
#include <utility>

namespace korvane::server {

// The outcome of a storage or domain operation. Domain code never speaks HTTP; one function
// (http/status_response) maps each code to a status line.
class Status {
 public:
  enum class Code {
    ok,
    invalid,       // the caller sent something the rules refuse
    unauthorized,  // no valid credential
    forbidden,     // credential fine, but this request is not allowed (origin, host)
    not_found,     // no such route or record
    method_not_allowed,
    conflict,     // the request clashes with the current state
    too_large,    // body over the route's limit
    too_many_requests,  // the caller must wait before trying again
    unavailable,  // a peer (provider, runner) could not be reached
    io_error,     // storage or file system failure; message is for the log only
  };

  Status() = default;
  static Status ok() { return {}; }
  static Status invalid(std::string message) { return {Code::invalid, std::move(message)}; }
  static Status unauthorized(std::string message) {
    return {Code::unauthorized, std::move(message)};
  }
  static Status forbidden(std::string message) { return {Code::forbidden, std::move(message)}; }
  static Status not_found(std::string message) { return {Code::not_found, std::move(message)}; }
  static Status method_not_allowed(std::string message) {
    return {Code::method_not_allowed, std::move(message)};
  }
  static Status conflict(std::string message) { return {Code::conflict, std::move(message)}; }
  static Status too_large(std::string message) { return {Code::too_large, std::move(message)}; }
  static Status too_many_requests(std::string message) {
    return {Code::too_many_requests, std::move(message)};
  }
  static Status unavailable(std::string message) { return {Code::unavailable, std::move(message)}; }
  static Status io_error(std::string message) { return {Code::io_error, std::move(message)}; }

  bool is_ok() const { return code_ == Code::ok; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}

  Code code_ = Code::ok;
  std::string message_;
};

template <typename T>
using Result = std::expected<T, Status>;

// For operations that produce nothing but can fail.
using Outcome = std::expected<void, Status>;

inline std::unexpected<Status> fail(Status status) {
  return std::unexpected(std::move(status));
}

}  // namespace korvane::server
