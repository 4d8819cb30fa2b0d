#include "run_context.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "core/text.hpp"

namespace korvane::runner {

using nlohmann::json;

void EventWriter::emit(const json& event) { std::cout << event.dump() << '\n' << std::flush; }

void EventWriter::progress(const server::ProgressUpdate& update) {
  emit(server::progress_event(run_id_, sequence_++, update));
}

void EventWriter::error(std::string_view code, std::string_view message) {
  emit(server::error_event(run_id_, sequence_++, code, message, "korvane-runner"));
}

void EventWriter::result(const json& result) {
  emit(server::result_event(run_id_, sequence_++, result));
}

void StepLog::add(std::string action, std::string status, std::string message) {
  json step{{"action", server::truncate_utf8(action, 200)}, {"status", std::move(status)}};
  if (!message.empty()) step["message"] = server::truncate_utf8(message, 2000);
  steps_.push_back(std::move(step));
}

ServiceClient::ServiceClient(int requests_fd, int answers_fd)
    : requests_fd_(::fcntl(requests_fd, F_GETFD) >= 0 ? requests_fd : -1),
      answers_fd_(::fcntl(answers_fd, F_GETFD) >= 0 ? answers_fd : -1) {}

Result<json> ServiceClient::call(std::string_view service, const json& payload) {
  if (requests_fd_ < 0 || answers_fd_ < 0) {
    return fail(Status::unavailable("The server's services are not connected to this runner"));
  }
  const auto id = next_id_++;
  std::string line = json{{"id", id}, {"service", service}, {"payload", payload}}.dump() + "\n";
  for (std::string_view rest = line; !rest.empty();) {
    const ssize_t n = ::write(requests_fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(Status::unavailable("The server stopped answering this runner"));
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  while (true) {
    if (const auto newline = buffer_.find('\n'); newline != std::string::npos) {
      const auto answer = json::parse(buffer_.substr(0, newline), nullptr, false);
      buffer_.erase(0, newline + 1);
      if (!answer.is_object() || answer.value("id", json()) != id) continue;
      if (answer.value("ok", false)) return answer.value("data", json::object());
      return fail(Status::unavailable(answer.value("error", std::string("The service failed"))));
    }
    char chunk[8192];
    const ssize_t n = ::read(answers_fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(Status::unavailable("The server stopped answering this runner"));
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace korvane::runner
