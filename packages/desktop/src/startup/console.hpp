#pragma once

#include <ostream>
#include <string_view>

namespace korvane::desktop {

// The host's two standard streams; tests pass string streams.
struct Console {
  std::ostream& out;
  std::ostream& err;

  // One line per call, flushed at once so that a reader of a pipe sees it immediately.
  void print(std::string_view line) const { write(out, line); }
  void print_error(std::string_view line) const { write(err, line); }

 private:
  static void write(std::ostream& stream, std::string_view line) {
    stream << line << '\n';
    stream.flush();
  }
};

}  // namespace korvane::desktop
