// Test helper standing in for the local API server or a development bootstrap command.
// Everything it does is chosen by its environment:
//   FAKE_STACK_RECORD=<file>   write pid, arguments, working folder and environment there
//   FAKE_STACK_EXIT=<code>     exit with that code before listening
//   FAKE_STACK_SIGNAL=<n>      end by that signal before listening
//   FAKE_STACK_DELAY_MS=<ms>   wait before listening
// Otherwise it listens on HOST:PORT (and on CLIENT_PORT when started as "run dev") until
// it is killed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

const char* env_or(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

void write_record(const char* path, int argc, char** argv) {
  std::ofstream out(path);
  out << "pid=" << ::getpid() << "\n";
  out << "cwd=" << std::filesystem::current_path().string() << "\n";
  for (int i = 1; i < argc; ++i) out << "arg=" << argv[i] << "\n";
  std::error_code error;
  const auto stdin_target = std::filesystem::read_symlink("/proc/self/fd/0", error);
  out << "stdin_is_null=" << (stdin_target == "/dev/null" ? 1 : 0) << "\n";
  for (char** entry = environ; *entry != nullptr; ++entry) out << "env:" << *entry << "\n";
}

// Written to a side file and renamed, so a reader never sees half a record.
void record(const char* path, int argc, char** argv) {
  const std::string partial = std::string(path) + ".partial";
  write_record(partial.c_str(), argc, argv);
  std::filesystem::rename(partial, path);
}

void listen_on(const char* host, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, std::strcmp(host, "localhost") == 0 ? "127.0.0.1" : host, &address.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd, 16) != 0) {
    std::_Exit(70);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* path = std::getenv("FAKE_STACK_RECORD")) record(path, argc, argv);
  if (const char* code = std::getenv("FAKE_STACK_EXIT")) return std::atoi(code);
  if (const char* signal = std::getenv("FAKE_STACK_SIGNAL")) ::raise(std::atoi(signal));
  std::this_thread::sleep_for(
      std::chrono::milliseconds(std::atoi(env_or("FAKE_STACK_DELAY_MS", "0"))));

  const char* host = env_or("HOST", "127.0.0.1");
  listen_on(host, std::atoi(env_or("PORT", "3000")));
  const bool dev =
      argc == 3 && std::strcmp(argv[1], "run") == 0 && std::strcmp(argv[2], "dev") == 0;
  if (dev) listen_on(host, std::atoi(env_or("CLIENT_PORT", "3001")));
  for (;;) ::pause();
}
