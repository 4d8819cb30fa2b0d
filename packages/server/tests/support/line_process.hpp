#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvane::server::testing {

// A helper program a test talks to by lines (a fake SMTP server): started with a pipe on its
// standard input and output; closing the input asks it to stop, the destructor makes sure.
class LineProcess {
 public:
  explicit LineProcess(std::vector<std::string> argv);
  ~LineProcess();
  LineProcess(const LineProcess&) = delete;
  LineProcess& operator=(const LineProcess&) = delete;

  // The next line it writes, or nothing when none comes within the limit.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

}  // namespace korvane::server::testing
