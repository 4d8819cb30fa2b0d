#pragma once

#include "core/clock.hpp"

namespace korvane::server {

class AiService;
class AuthService;
class Database;
class HttpFetcher;
class RunSupervisor;
class SettingsService;
class SpeechService;
struct ServerConfig;

// The services route handlers work with. Owned by main; handlers hold references.
struct AppContext {
  const ServerConfig& config;
  Database& database;
  AuthService& auth;
  SettingsService& settings;
  RunSupervisor& runs;
  HttpFetcher& fetcher;  // outbound HTTP: job boards
  AiService& ai;
  SpeechService& speech;
  SystemTime started_at;
};

}  // namespace korvane::server
