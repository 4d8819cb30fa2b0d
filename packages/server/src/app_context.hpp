#pragma once

#include "core/clock.hpp"

namespace korvane::server {

class AiService;
class AuthService;
class Database;
class HttpFetcher;
class RunScheduler;
class RunSupervisor;
class SettingsService;
class SpeechService;
class WorkQueue;
struct ServerConfig;

// The services route handlers work with. Owned by main; handlers hold references.
struct AppContext {
  const ServerConfig& config;
  Database& database;
  AuthService& auth;
  SettingsService& settings;
  RunSupervisor& runs;
  RunScheduler& scheduler;
  HttpFetcher& fetcher;  // outbound HTTP: job boards
  AiService& ai;
  SpeechService& speech;
  SystemTime started_at;
  // Where work that waits on the outside world runs (AI providers can take minutes), away
  // from the threads that answer the UI. Routes get there with `.slow = true`; socket
  // channels and other callers post to it directly.
  WorkQueue& slow_work;
};

}  // namespace korvane::server
