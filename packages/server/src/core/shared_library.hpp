#pragma once

#include <string>

#include "core/status.hpp"

namespace korvane::server {

// A library opened at run time (dlopen) instead of linked. Linking loads a library, and every
// library behind it, into each server at start; opening it on first use keeps what only some
// users need (speech, document export, outbound HTTP) out of an idle server's memory.
class SharedLibrary {
 public:
  // `name` is a soname, looked up the usual way, or an absolute path. Unavailable, with the
  // loader's reason, when it cannot be opened.
  static Result<SharedLibrary> open(const std::string& name);

  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // Points `target` at the exported `symbol`; false, leaving it null, when there is none.
  template <typename Function>
  bool find(Function& target, const char* symbol) const {
    target = reinterpret_cast<Function>(address_of(symbol));
    return target != nullptr;
  }

  // Leaves the library open for the life of the process, for entry points that outlive this
  // object (a process-wide table of them, say).
  void keep_open() { closes_ = false; }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* address_of(const char* symbol) const;
  void close();

  void* handle_;
  bool closes_ = true;
};

}  // namespace korvane::server
