#pragma once

#include <string>
#include <vector>

namespace korvane::server::testing {

struct ToolOutput {
  int exit_code = -1;  // -1 when it could not be started or was killed by a signal
  std::string out;     // standard output; standard error is appended after it
};

// Runs a program found on PATH with these arguments and waits for it.
ToolOutput run_tool(const std::vector<std::string>& argv);

}  // namespace korvane::server::testing
