/*
 * Finds the export module beside the executable, opens it on the first request and hands out its
 * table of writer functions. A failure at any step becomes an unavailable status.
 */
#include "documents/document_writers.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "core/log.hpp"
#include "core/shared_library.hpp"

namespace korvane::server::documents {
namespace {

constexpr const char* kModuleName = "korvane-documents.so";

// Beside the running program: the build folder, or the package's bin folder.
std::filesystem::path module_path() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  // If the link cannot be read, the path is the bare module name with no folder.
  return (error ? std::filesystem::path() : program.parent_path()) / kModuleName;
}

Result<const DocumentWriters*> open_module() {
  const auto path = module_path();
  auto module = SharedLibrary::open(path.string());
  if (!module) {
    return fail(Status::unavailable(
        fmt::format("Document export is unavailable: {}", module.error().message())));
  }
  const DocumentWriters* (*entry)() = nullptr;
  if (!module->find(entry, "korvane_document_writers")) {
    return fail(Status::unavailable(
        fmt::format("Document export is unavailable: {} has no writers", path.string())));
  }
  module->keep_open();  // its writers are used for the life of the process
  return entry();
}

}  // namespace

Result<const DocumentWriters*> document_writers() {
  // The static is set once, even with several threads calling, and it keeps a failure as well: a
  // module put in place later is found after a restart.
  static const auto writers = [] {
    auto opened = open_module();
    if (!opened) log_info("{}", opened.error().message());
    return opened;
  }();
  return writers;
}

}  // namespace korvane::server::documents
