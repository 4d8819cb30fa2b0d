// The server's own route table: every route documents its request and answer, so the API
// document (and the in-app API reference built on it) covers the whole API.
#include <gtest/gtest.h>

#include "ai/ai_service.hpp"
#include "auth/auth_service.hpp"
#include "automation/automation_hooks.hpp"
#include "automation/run_scheduler.hpp"
#include "automation/run_supervisor.hpp"
#include "config/server_config.hpp"
#include "core/http_client.hpp"
#include "core/work_queue.hpp"
#include "docs/openapi.hpp"
#include "routes/routes.hpp"
#include "settings/settings_service.hpp"
#include "sockets/run_event_hub.hpp"
#include "speech/speech_service.hpp"
#include "storage/test_database.hpp"

namespace korvane::server {
namespace {

// The services main() wires, over a scratch database: handlers are registered, never called.
struct ServerServices {
  testing::TestDatabase database;
  ServerConfig config{.auth_disabled = true, .data_dir = database.folder()};
  std::unique_ptr<AuthService> auth = std::move(*AuthService::create(*database, config));
  CurlFetcher fetcher;
  SettingsService settings{*database, *SecretBox::open_key_file(database.folder() / "secret.key"),
                           fetcher, std::chrono::seconds(1)};
  AiService ai{*database, settings, fetcher};
  SpeechService speech{settings, fetcher, nullptr};
  RunEventHub run_events;
  AutomationHooks hooks;
  RunSupervisor runs{*database, run_events, hooks, RunnerSettings{.program = "/nonexistent"}};
  RunScheduler scheduler{*database, runs, [] { return 1; }};
  WorkQueue slow_work{1};
  AppContext app{config, *database, *auth, settings, runs, scheduler, fetcher, ai, speech,
                 std::chrono::system_clock::now(), slow_work};
};

TEST(RouteTableTest, EveryRouteDocumentsItsRequestAndAnswer) {
  ServerServices services;
  const Router router = build_router(services.app);
  const auto gaps = documentation_gaps(router);
  std::string listed;
  for (const auto& gap : gaps) listed += "\n  " + gap;
  EXPECT_TRUE(gaps.empty()) << "Routes to document in their route table (see RouteDoc in "
                               "http/router.hpp):"
                            << listed;
}

}  // namespace
}  // namespace korvane::server
