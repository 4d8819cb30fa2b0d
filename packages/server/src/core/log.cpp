#include "core/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace korvane::server {

void log_line(std::string_view line) {
  // Whole lines only, even when worker threads log at the same moment.
  static std::mutex mutex;
  std::string text = "korvane-server: ";
  text.append(line);
  text += '\n';
  std::scoped_lock lock(mutex);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace korvane::server
