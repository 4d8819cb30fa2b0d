#include "core/shared_library.hpp"

#include <dlfcn.h>

#include <utility>

namespace korvane::server {

Result<SharedLibrary> SharedLibrary::open(const std::string& name) {
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return fail(Status::unavailable(reason != nullptr ? reason : name + " could not be opened"));
  }
  return SharedLibrary(handle);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), closes_(other.closes_) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    closes_ = other.closes_;
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  close();
}

void SharedLibrary::close() {
  if (handle_ != nullptr && closes_) dlclose(handle_);
  handle_ = nullptr;
}

void* SharedLibrary::address_of(const char* symbol) const {
  return handle_ != nullptr ? dlsym(handle_, symbol) : nullptr;
}

}  // namespace korvane::server
