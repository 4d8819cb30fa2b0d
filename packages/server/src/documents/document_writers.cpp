#include "documents/document_writers.hpp"

#include <dlfcn.h>
#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "core/log.hpp"

namespace korvane::server::documents {
namespace {

constexpr const char* kModuleName = "korvane-documents.so";

// Beside the running program: the build folder, or the package's bin folder.
std::filesystem::path module_path() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  return (error ? std::filesystem::path() : program.parent_path()) / kModuleName;
}

Result<const DocumentWriters*> open_module() {
  const auto path = module_path();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    return fail(Status::unavailable(fmt::format("Document export is unavailable: {}", dlerror())));
  }
  using Entry = const DocumentWriters* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(handle, "korvane_document_writers"));
  if (entry == nullptr) {
    dlclose(handle);
    return fail(Status::unavailable(
        fmt::format("Document export is unavailable: {} has no writers", path.string())));
  }
  return entry();  // the module stays open for the life of the process
}

}  // namespace

Result<const DocumentWriters*> document_writers() {
  static const auto writers = [] {
    auto opened = open_module();
    if (!opened) log_info("{}", opened.error().message());
    return opened;
  }();
  return writers;
}

}  // namespace korvane::server::documents
