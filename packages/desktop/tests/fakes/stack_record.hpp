#pragma once

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace korvane::desktop {

// What the fake-stack helper wrote about itself (FAKE_STACK_RECORD).
struct StackRecord {
  int pid = 0;
  std::string cwd;
  std::vector<std::string> args;
  bool stdin_is_null = false;
  std::map<std::string, std::string> env;

  static StackRecord read(const std::filesystem::path& path) {
    StackRecord record;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("pid=")) record.pid = std::stoi(line.substr(4));
      if (line.starts_with("cwd=")) record.cwd = line.substr(4);
      if (line.starts_with("arg=")) record.args.push_back(line.substr(4));
      if (line.starts_with("stdin_is_null=")) record.stdin_is_null = line.ends_with("1");
      if (line.starts_with("env:")) {
        const auto equals = line.find('=');
        record.env[line.substr(4, equals - 4)] = line.substr(equals + 1);
      }
    }
    return record;
  }
};

inline bool process_exists(int pid) {
  return pid > 0 && ::kill(pid, 0) == 0;
}

}  // namespace korvane::desktop
