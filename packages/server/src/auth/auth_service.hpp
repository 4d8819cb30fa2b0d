#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "auth/socket_tickets.hpp"
#include "core/status.hpp"
#include "http/api.hpp"

namespace korvane::server {

class Database;
struct ServerConfig;

struct AuthStatus {
  bool auth_required = true;
  bool configured = false;          // an active key exists
  bool bootstrap_required = false;  // a key is required and none exists yet
  bool setup_token_configured = false;
};

// The workspace API key and the first-run bootstrap. Keys are "korvane_" plus 43 random
// URL-safe characters, stored only as SHA-256 hashes and compared in constant time. While a
// key is required and none exists, minting needs the operator's setup token: the
// KOR_AUTH_SETUP_TOKEN value, or else a one-time token this service writes (0600) to
// <data dir>/setup-token and removes once a key has been minted.
class AuthService : public RequestAuthenticator {
 public:
  static constexpr std::string_view key_prefix = "korvane_";
  static constexpr std::string_view key_cookie = "kor_api_key";

  static Result<std::unique_ptr<AuthService>> create(Database& database,
                                                     const ServerConfig& config);

  AuthStatus status() const;
  // Mints the first key with the setup token; the key is returned once and never again.
  // After repeated wrong tokens further attempts are refused for a while (too_many_requests).
  Result<std::string> init(const std::optional<std::string>& setup_token);
  // Replaces every key with a new one, returned once.
  Result<std::string> rotate();
  // Revokes every key. When a key is still required a fresh setup token is prepared, so the
  // workspace can be set up again instead of locking its owner out.
  Outcome revoke();

  // Called after every rotation and revocation, once unissued socket tickets are void; the
  // server ends its open sockets there, since they were opened with the replaced keys. Set it
  // before the server starts.
  void on_keys_replaced(std::function<void()> listener) { keys_replaced_ = std::move(listener); }

  std::string issue_socket_ticket() { return tickets_.issue(); }

  bool key_required() const override { return !auth_disabled_; }
  bool was_set_up() const override;
  bool accepts_request(const HttpRequest& request) const override;
  bool accepts_socket(const HttpRequest& request) override;

  const std::filesystem::path& setup_token_path() const { return setup_token_path_; }

 private:
  AuthService(Database& database, const ServerConfig& config);
  Outcome load_keys();
  // Makes sure a setup token exists while one is needed (writes and announces the file).
  Outcome prepare_setup_token();
  Result<std::string> mint_replacing_all();
  bool key_matches(std::string_view key) const;
  void keys_replaced();
  // Nothing when an init attempt may go ahead now; otherwise how long to wait.
  std::optional<std::chrono::seconds> init_backoff() const;
  void record_init_failure();

  Database& database_;
  const bool auth_disabled_;
  const std::optional<std::string> operator_token_;
  const std::filesystem::path setup_token_path_;
  SocketTickets tickets_;
  std::function<void()> keys_replaced_;

  // Serialises init, rotate and revoke, so two set-up wizards cannot both mint a key.
  std::mutex change_mutex_;
  mutable std::mutex mutex_;
  std::vector<std::string> active_hashes_;
  bool ever_minted_ = false;
  std::optional<std::string> file_token_;
  // Wrong setup tokens in a row, and when the next attempt is allowed (under change_mutex_).
  int init_failures_ = 0;
  std::chrono::steady_clock::time_point next_init_allowed_{};
};

}  // namespace korvane::server
