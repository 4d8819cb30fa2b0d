#include "core/file_util.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/crypto.hpp"

namespace korvane::server {
namespace {

Status errno_status(const std::string& what, const std::filesystem::path& path) {
  return Status::io_error(what + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return fail(Status::not_found("no file " + path.string()));
    return fail(errno_status("cannot read", path));
  }
  std::string contents;
  char buffer[64 * 1024];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      auto status = errno_status("cannot read", path);
      ::close(fd);
      return fail(status);
    }
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return contents;
}

namespace {

// The contents in a fresh 0600 file beside `path`, synced to disk; returns its name.
Result<std::string> write_temporary(const std::filesystem::path& path, std::string_view contents) {
  const auto temporary = path.string() + ".tmp-" + random_token(6);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail(errno_status("cannot create", temporary));
  std::size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      auto status = errno_status("cannot write", temporary);
      ::close(fd);
      ::unlink(temporary.c_str());
      return fail(status);
    }
    written += static_cast<std::size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced) {
    auto status = errno_status("cannot write", temporary);
    ::unlink(temporary.c_str());
    return fail(status);
  }
  return temporary;
}

}  // namespace

Outcome write_private_file(const std::filesystem::path& path, std::string_view contents) {
  auto temporary = write_temporary(path, contents);
  if (!temporary) return fail(temporary.error());
  if (::rename(temporary->c_str(), path.c_str()) != 0) {
    auto status = errno_status("cannot store", path);
    ::unlink(temporary->c_str());
    return fail(status);
  }
  return {};
}

Outcome create_private_file(const std::filesystem::path& path, std::string_view contents) {
  auto temporary = write_temporary(path, contents);
  if (!temporary) return fail(temporary.error());
  // link() never replaces: of two processes creating the file at once, exactly one wins.
  const bool linked = ::link(temporary->c_str(), path.c_str()) == 0;
  const int link_error = errno;
  ::unlink(temporary->c_str());
  if (linked) return {};
  if (link_error == EEXIST) return fail(Status::conflict(path.string() + " already exists"));
  errno = link_error;
  return fail(errno_status("cannot create", path));
}

Outcome ensure_private_directory(const std::filesystem::path& path) {
  std::error_code error;
  const bool created = std::filesystem::create_directories(path, error);
  if (error) {
    return fail(Status::io_error("cannot create the data folder " + path.string() + ": " +
                                 error.message()));
  }
  if (!std::filesystem::is_directory(path, error)) {
    return fail(Status::io_error("the data folder " + path.string() + " is not a folder"));
  }
  // Only a folder this process made is narrowed; an operator's own folder keeps its mode.
  if (created) ::chmod(path.c_str(), 0700);
  if (::access(path.c_str(), R_OK | W_OK | X_OK) != 0) {
    return fail(errno_status("cannot use the data folder", path));
  }
  return {};
}

}  // namespace korvane::server
