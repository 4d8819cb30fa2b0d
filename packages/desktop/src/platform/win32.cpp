// Win32 backend of the platform layer.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
// After windows.h, which defines the types it uses.
#include <bcrypt.h>

#include <algorithm>
#include <utility>

#include "platform/standard_clocks.hpp"

namespace korvane::desktop::platform {
namespace {

std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// Nothing when the text is not valid UTF-16 (an unpaired surrogate).
std::optional<std::string> narrow(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                                       static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (size == 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                      text.data(), size, nullptr, nullptr);
  return text;
}

std::string os_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message(buffer != nullptr ? buffer : L"", length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n')) {
    message.pop_back();
  }
  return narrow(message).value_or("Unknown error") + " (os error " +
         std::to_string(static_cast<long>(code)) + ")";
}

std::unexpected<Error> last_error() {
  return fail(os_error_text(GetLastError()));
}

class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  HANDLE get() const { return handle_; }
  void reset() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// Quotes one argument so that CommandLineToArgvW and the C runtime read it back unchanged.
void append_quoted(std::wstring& command_line, const std::wstring& argument) {
  if (!command_line.empty()) command_line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    command_line += argument;
    return;
  }
  command_line += L'"';
  for (auto it = argument.begin();; ++it) {
    std::size_t backslashes = 0;
    while (it != argument.end() && *it == L'\\') {
      ++it;
      ++backslashes;
    }
    if (it == argument.end()) {
      command_line.append(backslashes * 2, L'\\');
      break;
    }
    if (*it == L'"') {
      command_line.append(backslashes * 2 + 1, L'\\');
    } else {
      command_line.append(backslashes, L'\\');
    }
    command_line += *it;
  }
  command_line += L'"';
}

std::wstring command_line_for(const std::wstring& program, const std::vector<std::string>& args) {
  std::wstring command_line;
  append_quoted(command_line, program);
  for (const auto& arg : args) append_quoted(command_line, widen(arg));
  return command_line;
}

// CreateProcessW wants the block sorted by name, case-insensitively, NUL-separated.
std::wstring environment_block(const Environment& environment) {
  std::vector<std::pair<std::wstring, std::wstring>> entries;
  for (const auto& [name, value] : environment) {
    const std::wstring wide_name = widen(name);
    auto existing = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) {
      return CompareStringOrdinal(entry.first.c_str(), -1, wide_name.c_str(), -1, TRUE) ==
             CSTR_EQUAL;
    });
    if (existing != entries.end()) {
      existing->second = widen(value);
    } else {
      entries.emplace_back(wide_name, widen(value));
    }
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return CompareStringOrdinal(a.first.c_str(), -1, b.first.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& [name, value] : entries) {
    block += name + L'=' + value;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

Result<UniqueHandle> open_null_device(DWORD access) {
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE handle = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  return Result<UniqueHandle>(std::in_place, handle);
}

struct StartedProcess {
  UniqueHandle process;
  UniqueHandle thread;
};

struct StandardStreams {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
};

Result<void> create_process(const SpawnRequest& request, const StandardStreams& streams,
                            StartedProcess& started) {
  const std::wstring program = request.program.wstring();
  std::wstring command_line = command_line_for(program, request.args);
  std::wstring environment;
  if (request.environment) environment = environment_block(*request.environment);
  const std::wstring working_dir =
      request.working_dir ? request.working_dir->wstring() : std::wstring();

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  const bool redirect = streams.input != nullptr;
  if (redirect) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = streams.input;
    startup.hStdOutput = streams.output;
    startup.hStdError = streams.error;
  }
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  if (request.hide_console_window) flags |= CREATE_NO_WINDOW;

  PROCESS_INFORMATION info{};
  // Without a path separator the program is looked up on the search path, like a shell.
  const bool search_path = program.find_first_of(L"\\/") == std::wstring::npos;
  if (!CreateProcessW(search_path ? nullptr : program.c_str(), command_line.data(), nullptr,
                      nullptr, redirect ? TRUE : FALSE, flags,
                      request.environment ? environment.data() : nullptr,
                      working_dir.empty() ? nullptr : working_dir.c_str(), &startup, &info)) {
    return last_error();
  }
  started.process = UniqueHandle(info.hProcess);
  started.thread = UniqueHandle(info.hThread);
  return {};
}

Result<ExitStatus> exit_status_of(HANDLE process) {
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return last_error();
  return ExitStatus{static_cast<std::int32_t>(code), false};
}

class Win32Child final : public ChildProcess {
 public:
  explicit Win32Child(StartedProcess started) : started_(std::move(started)) {}

  Result<std::optional<ExitStatus>> try_wait() override {
    const DWORD result = WaitForSingleObject(started_.process.get(), 0);
    if (result == WAIT_TIMEOUT) return std::optional<ExitStatus>{};
    if (result != WAIT_OBJECT_0) return last_error();
    auto status = exit_status_of(started_.process.get());
    if (!status) return std::unexpected(status.error());
    return std::optional<ExitStatus>(*status);
  }

  Status kill() override {
    if (TerminateProcess(started_.process.get(), 1)) return {};
    const DWORD error = GetLastError();
    // Terminating a process that has already ended fails with access denied.
    if (error == ERROR_ACCESS_DENIED &&
        WaitForSingleObject(started_.process.get(), 0) == WAIT_OBJECT_0) {
      return fail(os_error_text(error), ErrorKind::invalid_input);
    }
    return fail(os_error_text(error));
  }

  Result<ExitStatus> wait() override {
    if (WaitForSingleObject(started_.process.get(), INFINITE) != WAIT_OBJECT_0) {
      return last_error();
    }
    return exit_status_of(started_.process.get());
  }

 private:
  StartedProcess started_;
};

class WinsockSession {
 public:
  WinsockSession() {
    WSADATA data{};
    ready_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockSession() {
    if (ready_) WSACleanup();
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  bool ready() const { return ready_; }

 private:
  bool ready_ = false;
};

class Win32System final : public StandardClocks {
 public:
  MessageAnswer show(const DialogRequest& box) override {
    UINT type = MB_SETFOREGROUND | MB_TASKMODAL;
    type |= box.icon == MessageIcon::error ? MB_ICONERROR : MB_ICONWARNING;
    type |= box.buttons == MessageButtons::yes_no ? MB_YESNO : MB_OK;
    const int answer =
        MessageBoxW(nullptr, widen(box.text).c_str(), widen(box.title).c_str(), type);
    if (answer == IDYES) return MessageAnswer::yes;
    if (answer == IDOK) return MessageAnswer::ok;
    return box.buttons == MessageButtons::yes_no ? MessageAnswer::no : MessageAnswer::ok;
  }

  std::optional<std::string> env(std::string_view name) const override {
    const std::wstring wide_name = widen(name);
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    value.resize(length);
    return narrow(value);
  }

  // Differs from POSIX on purpose: there the inherited entries are passed on as the bytes
  // they are, while here an entry that is not valid UTF-16 (an unpaired surrogate) cannot
  // be held as UTF-8 text and is left out, rather than handed on altered. Such entries
  // come only from programs that set them deliberately; env() reads them as unset too.
  Environment environment() const override {
    Environment result;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return result;
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      std::wstring_view text(entry);
      // Entries such as "=C:=C:\dir" start with '=' and name per-drive folders.
      const auto equals = text.find(L'=', 1);
      if (equals == std::wstring_view::npos) continue;
      auto name = narrow(text.substr(0, equals));
      auto value = narrow(text.substr(equals + 1));
      if (name && value) result.emplace_back(*name, *value);
    }
    FreeEnvironmentStringsW(block);
    return result;
  }

  Result<std::unique_ptr<ChildProcess>> spawn(const SpawnRequest& request) override {
    StartedProcess started;
    StandardStreams streams;
    Result<UniqueHandle> null_input = std::unexpected(Error{});
    if (request.null_stdin) {
      null_input = open_null_device(GENERIC_READ);
      if (!null_input) return std::unexpected(null_input.error());
      streams = {null_input->get(), GetStdHandle(STD_OUTPUT_HANDLE),
                 GetStdHandle(STD_ERROR_HANDLE)};
    }
    auto created = create_process(request, streams, started);
    if (!created) return std::unexpected(created.error());
    return std::make_unique<Win32Child>(std::move(started));
  }

  Result<CapturedRun> run_captured(const std::string& program,
                                   const std::vector<std::string>& args) override {
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_raw = nullptr;
    HANDLE write_raw = nullptr;
    if (!CreatePipe(&read_raw, &write_raw, &attributes, 0)) return last_error();
    UniqueHandle read_end(read_raw);
    UniqueHandle write_end(write_raw);
    SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);

    auto null_input = open_null_device(GENERIC_READ);
    if (!null_input) return std::unexpected(null_input.error());
    auto null_output = open_null_device(GENERIC_WRITE);
    if (!null_output) return std::unexpected(null_output.error());

    StartedProcess started;
    SpawnRequest request{.program = std::filesystem::path(widen(program)), .args = args};
    request.hide_console_window = true;
    auto created = create_process(
        request, StandardStreams{null_input->get(), write_end.get(), null_output->get()}, started);
    if (!created) return std::unexpected(created.error());
    write_end.reset();

    CapturedRun run;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(read_end.get(), buffer, sizeof(buffer), &count, nullptr) && count > 0) {
      run.standard_output.append(buffer, count);
    }
    Win32Child child(std::move(started));
    auto status = child.wait();
    if (!status) return std::unexpected(status.error());
    run.status = *status;
    return run;
  }

  Result<std::string> random_bytes(std::size_t count) override {
    std::string bytes(count, '\0');
    const NTSTATUS status =
        BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(count),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0)
      return fail("The system random source failed with status " +
                  std::to_string(static_cast<long>(status)));
    return bytes;
  }

  bool tcp_connect(const std::string& host, std::uint16_t port) override {
    if (!winsock_.ready()) return false;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0) {
      return false;
    }
    bool connected = false;
    for (const addrinfo* address = addresses; address != nullptr && !connected;
         address = address->ai_next) {
      SOCKET socket = ::socket(address->ai_family, address->ai_socktype, address->ai_protocol);
      if (socket == INVALID_SOCKET) continue;
      connected = ::connect(socket, address->ai_addr, static_cast<int>(address->ai_addrlen)) == 0;
      closesocket(socket);
    }
    freeaddrinfo(addresses);
    return connected;
  }

  Result<std::string> read_file(const std::filesystem::path& path) const override {
    UniqueHandle file(CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return last_error();
    std::string content;
    char buffer[8192];
    DWORD count = 0;
    for (;;) {
      if (!ReadFile(file.get(), buffer, sizeof(buffer), &count, nullptr)) return last_error();
      if (count == 0) return content;
      content.append(buffer, count);
    }
  }

  Result<std::filesystem::path> executable_path() const override {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length == 0) return last_error();
      if (length < buffer.size()) {
        buffer.resize(length);
        return std::filesystem::path(buffer);
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  Result<std::filesystem::path> current_dir() const override {
    std::error_code error;
    auto path = std::filesystem::current_path(error);
    if (error) return fail(os_error_text(static_cast<DWORD>(error.value())));
    return path;
  }

  std::filesystem::path temp_dir() const override {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    buffer.resize(length);
    return std::filesystem::path(buffer);
  }

  std::string_view target_os() const override { return "windows"; }
  std::string_view target_arch() const override { return "x86_64"; }
  // WebView2 is installed separately and is looked up in the registry.
  bool webview_runtime_linked() const override { return false; }

 private:
  WinsockSession winsock_;
};

}  // namespace

std::unique_ptr<System> make_system() {
  return std::make_unique<Win32System>();
}

}  // namespace korvane::desktop::platform
