#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace korvane::server::testing {

// True once `pid` no longer runs. A killed process whose parent died stays a zombie until
// init reaps it, and some container inits never do; a zombie has stopped all the same.
inline bool process_ended(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto state = line.rfind(") ");
  return state == std::string::npos || line.size() <= state + 2 || line[state + 2] == 'Z' ||
         line[state + 2] == 'X';
}

// Waits (bounded) for `pid` to end; a SIGKILL is delivered asynchronously.
inline bool process_ends_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!process_ended(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace korvane::server::testing
