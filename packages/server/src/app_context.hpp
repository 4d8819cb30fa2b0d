#pragma once

#include "core/clock.hpp"

namespace korvane::server {

class AuthService;
class Database;
class RunSupervisor;
class SettingsService;
struct ServerConfig;

// The services route handlers work with. Owned by main; handlers hold references.
struct AppContext {
  const ServerConfig& config;
  Database& database;
  AuthService& auth;
  SettingsService& settings;
  RunSupervisor& runs;
  SystemTime started_at;
};

}  // namespace korvane::server
