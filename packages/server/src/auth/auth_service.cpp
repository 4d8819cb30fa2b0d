#include "auth/auth_service.hpp"

#include <cctype>
#include <cstdio>

#include "config/server_config.hpp"
#include "core/clock.hpp"
#include "core/crypto.hpp"
#include "core/file_util.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

constexpr std::size_t key_random_bytes = 32;  // 43 URL-safe characters
// Wrong setup tokens allowed in a row before each further attempt waits (1 s, 2 s, 4 s… 60 s).
constexpr int free_init_failures = 3;
constexpr std::chrono::seconds longest_init_backoff{60};

Result<std::vector<std::string>> read_active_hashes(Connection& connection) {
  return select_texts(connection, "SELECT key_hash FROM api_keys WHERE revoked_at IS NULL");
}

Outcome revoke_all(Connection& connection, const std::string& now) {
  auto statement =
      connection.prepare("UPDATE api_keys SET revoked_at = ?1 WHERE revoked_at IS NULL");
  if (!statement) return fail(statement.error());
  return statement->bind_all(now).run();
}

std::optional<std::string> bearer_token(std::string_view header) {
  if (header.size() < 7) return std::nullopt;
  std::string scheme(header.substr(0, 7));
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "bearer ") return std::nullopt;
  auto token = header.substr(7);
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

}  // namespace

AuthService::AuthService(Database& database, const ServerConfig& config)
    : database_(database),
      auth_disabled_(config.auth_disabled),
      operator_token_(config.setup_token),
      setup_token_path_(config.data_dir / "setup-token") {}

Result<std::unique_ptr<AuthService>> AuthService::create(Database& database,
                                                         const ServerConfig& config) {
  std::unique_ptr<AuthService> service(new AuthService(database, config));
  if (auto loaded = service->load_keys(); !loaded) return fail(loaded.error());
  if (auto prepared = service->prepare_setup_token(); !prepared) return fail(prepared.error());
  return service;
}

Outcome AuthService::load_keys() {
  auto hashes =
      database_.read([](Connection& connection) { return read_active_hashes(connection); });
  if (!hashes) return fail(hashes.error());
  auto minted = database_.read([](Connection& connection) {
    return select_texts(connection, "SELECT id FROM api_keys LIMIT 1");
  });
  if (!minted) return fail(minted.error());
  std::scoped_lock lock(mutex_);
  active_hashes_ = std::move(*hashes);
  ever_minted_ = !minted->empty();
  return {};
}

Outcome AuthService::prepare_setup_token() {
  std::scoped_lock lock(mutex_);
  const bool needed = !auth_disabled_ && active_hashes_.empty() && !operator_token_;
  if (!needed) {
    // A token left over from before the first key was minted must not stay usable.
    std::error_code ignored;
    std::filesystem::remove(setup_token_path_, ignored);
    file_token_.reset();
    return {};
  }
  if (auto existing = read_file(setup_token_path_)) {
    auto token = trim(*existing);
    if (token.size() >= 32) {
      file_token_ = token;
      log_info("no API key exists yet; the one-time setup token is in {}",
               setup_token_path_.string());
      return {};
    }
  }
  auto token = random_token(32);
  if (auto written = write_private_file(setup_token_path_, token + "\n"); !written) {
    return fail(written.error());
  }
  file_token_ = token;
  log_info("no API key exists yet; a one-time setup token was written to {}",
           setup_token_path_.string());
  return {};
}

AuthStatus AuthService::status() const {
  std::scoped_lock lock(mutex_);
  AuthStatus status;
  status.auth_required = !auth_disabled_;
  status.configured = !active_hashes_.empty();
  status.bootstrap_required = status.auth_required && !status.configured;
  status.setup_token_configured = operator_token_.has_value() || file_token_.has_value();
  return status;
}

Result<std::string> AuthService::mint_replacing_all() {
  const auto key = std::string(key_prefix) + random_token(key_random_bytes);
  const auto hash = sha256_hex(key);
  auto written = database_.write([&](Connection& connection) -> Outcome {
    const auto now = now_iso8601();
    if (auto revoked = revoke_all(connection, now); !revoked) return revoked;
    auto insert =
        connection.prepare("INSERT INTO api_keys (id, key_hash, created_at) VALUES (?1, ?2, ?3)");
    if (!insert) return fail(insert.error());
    return insert->bind_all(random_token(12), hash, now).run();
  });
  if (!written) return fail(written.error());
  std::scoped_lock lock(mutex_);
  active_hashes_ = {hash};
  ever_minted_ = true;
  return key;
}

std::optional<std::chrono::seconds> AuthService::init_backoff() const {
  const auto now = std::chrono::steady_clock::now();
  if (now >= next_init_allowed_) return std::nullopt;
  return std::chrono::ceil<std::chrono::seconds>(next_init_allowed_ - now);
}

void AuthService::record_init_failure() {
  ++init_failures_;
  if (init_failures_ < free_init_failures) return;
  const auto doublings = std::min(init_failures_ - free_init_failures, 6);
  const auto wait = std::min(longest_init_backoff, std::chrono::seconds(1 << doublings));
  next_init_allowed_ = std::chrono::steady_clock::now() + wait;
}

Result<std::string> AuthService::init(const std::optional<std::string>& setup_token) {
  std::scoped_lock change(change_mutex_);
  const auto current = status();
  if (!current.auth_required) {
    return fail(Status::conflict("Authentication is disabled on this server; no key is needed"));
  }
  if (current.configured) {
    return fail(Status::conflict("An API key already exists; use it or rotate it in Settings"));
  }
  std::optional<std::string> expected;
  {
    std::scoped_lock lock(mutex_);
    expected = operator_token_ ? operator_token_ : file_token_;
  }
  if (!expected) return fail(Status::conflict("No setup token is configured on this server"));
  const auto given = trim(setup_token.value_or(""));
  if (given.empty()) return fail(Status::invalid("setupToken is required"));
  if (auto wait = init_backoff()) {
    return fail(Status::too_many_requests("Too many wrong setup tokens; try again in " +
                                          std::to_string(wait->count()) + " s"));
  }
  if (!constant_time_equals(sha256_hex(given), sha256_hex(*expected))) {
    record_init_failure();
    return fail(Status::unauthorized("The setup token is not valid"));
  }
  init_failures_ = 0;
  auto key = mint_replacing_all();
  if (!key) return key;
  if (auto cleared = prepare_setup_token(); !cleared) return fail(cleared.error());
  return key;
}

Result<std::string> AuthService::rotate() {
  std::scoped_lock change(change_mutex_);
  if (!status().configured) {
    return fail(Status::conflict("No API key is configured; finish the setup first"));
  }
  auto key = mint_replacing_all();
  if (key) keys_replaced();
  return key;
}

void AuthService::keys_replaced() {
  tickets_.void_all();
  if (keys_replaced_) keys_replaced_();
}

Outcome AuthService::revoke() {
  std::scoped_lock change(change_mutex_);
  auto revoked =
      database_.write([](Connection& connection) { return revoke_all(connection, now_iso8601()); });
  if (!revoked) return revoked;
  {
    std::scoped_lock lock(mutex_);
    active_hashes_.clear();
  }
  keys_replaced();
  return prepare_setup_token();
}

bool AuthService::key_matches(std::string_view key) const {
  if (!key.starts_with(key_prefix)) return false;
  const auto hash = sha256_hex(key);
  std::scoped_lock lock(mutex_);
  bool matched = false;
  for (const auto& active : active_hashes_) matched |= constant_time_equals(hash, active);
  return matched;
}

bool AuthService::was_set_up() const {
  std::lock_guard lock(mutex_);
  return ever_minted_;
}

bool AuthService::accepts_request(const HttpRequest& request) const {
  if (auto header = request.header("authorization")) {
    if (auto token = bearer_token(*header)) return key_matches(*token);
    return false;
  }
  // The dispatcher has already refused foreign origins, so a cookie here comes from an
  // allowed origin or from no browser page at all.
  if (auto cookie = request.cookie(key_cookie)) return key_matches(*cookie);
  return false;
}

bool AuthService::accepts_socket(const HttpRequest& request) {
  if (auto ticket = request.query_value("ticket")) return tickets_.consume(*ticket);
  return accepts_request(request);
}

}  // namespace korvane::server
