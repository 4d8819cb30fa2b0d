// korvane-server: the local API server. Reads its environment, opens the workspace database
// in the data folder and serves HTTP and WebSocket on HOST:PORT until terminated.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ai/ai_service.hpp"
#include "ai/chat_assistant.hpp"
#include "app_context.hpp"
#include "auth/auth_service.hpp"
#include "automation/automation_hooks.hpp"
#include "automation/automation_services.hpp"
#include "automation/automation_settings.hpp"
#include "automation/email_run_hooks.hpp"
#include "automation/job_apply_run_hooks.hpp"
#include "automation/run_scheduler.hpp"
#include "automation/run_supervisor.hpp"
#include "config/server_config.hpp"
#include "core/file_util.hpp"
#include "cover_letters/cover_letter_export.hpp"
#include "core/http_client.hpp"
#include "core/log.hpp"
#include "core/work_queue.hpp"
#include "http/api.hpp"
#include "interview/interview_service.hpp"
#include "net/http_server.hpp"
#include "resumes/resume_export.hpp"
#include "scrapers/scrape_run_hooks.hpp"
#include "routes/routes.hpp"
#include "settings/settings_service.hpp"
#include "sockets/chat_channel.hpp"
#include "sockets/interview_channel.hpp"
#include "sockets/run_event_hub.hpp"
#include "speech/espeak_synthesizer.hpp"
#include "speech/speech_service.hpp"
#include "storage/database.hpp"
#include "storage/run_store.hpp"
#include "storage/schema.hpp"

namespace {

using namespace korvane::server;

int start_failure(const std::string& message) {
  std::fprintf(stderr, "korvane-server: %s\n", message.c_str());
  return 1;
}

std::filesystem::path executable_dir() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : self.parent_path();
}

constexpr std::size_t database_connections = 6;
// Replies streamed at the same time; each holds a thread and a provider connection.
constexpr std::size_t max_chat_streams = 8;
// Answers scored at once over the interview channel, and how many more may wait.
constexpr std::size_t interview_scoring_threads = 2;
constexpr std::size_t interview_scoring_backlog = 16;
// Threads for work that waits on AI providers, job boards and mail servers: mostly asleep.
constexpr std::size_t slow_work_threads = 16;

}  // namespace

int main() {
  // The workspace holds personal data: every file this process creates is private to its user.
  ::umask(077);
  // A runner or client that goes away mid-write must give an error, not end the server.
  ::signal(SIGPIPE, SIG_IGN);
  auto config = load_server_config(
      [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
      },
      executable_dir());
  if (!config) return start_failure(config.error().message());
  if (auto ready = ensure_private_directory(config->data_dir); !ready) {
    return start_failure(ready.error().message());
  }
  Database::configure_process();
  auto database = Database::open(config->data_dir / "korvane.db", database_connections);
  if (!database) return start_failure(database.error().message());
  if (auto migrated = (*database)->read([](Connection& connection) { return migrate(connection); });
      !migrated) {
    return start_failure(migrated.error().message());
  }
  auto secrets = SecretBox::open_key_file(config->data_dir / "secret.key");
  if (!secrets) return start_failure(secrets.error().message());
  auto auth = AuthService::create(**database, *config);
  if (!auth) return start_failure(auth.error().message());

  CurlFetcher fetcher;
  SettingsService settings(**database, std::move(*secrets), fetcher,
                           std::chrono::milliseconds(config->provider_timeout_ms));
  AiService ai(**database, settings, fetcher);
  AutomationServices automation{.database = **database,
                                .settings = settings,
                                .ai = ai,
                                .browser = config->browser_path,
                                .scraper_dir = config->scraper_dir,
                                .smtp_ca_file = config->smtp_ca_file,
                                .resume_pdf = [&database](const std::string& id) {
                                  return resume_pdf(**database, id);
                                },
                                .cover_letter_pdf = [&database](const std::string& id) {
                                  return cover_letter_pdf(**database, id);
                                },
                                .cover_letter_text = [&database](const std::string& id) {
                                  return cover_letter_text(**database, id);
                                }};
  AutomationHooks hooks;
  hooks.add("email", std::make_unique<EmailRunHooks>(automation));
  hooks.add("scrape", std::make_unique<ScrapeRunHooks>(automation));
  hooks.add("job_apply", std::make_unique<JobApplyRunHooks>(automation));
  RunEventHub event_hub;
  event_hub.set_history([&database](const std::string& run_id) {
    std::vector<std::string> frames;
    auto events = (*database)->read(
        [&](Connection& connection) { return run_events(connection, run_id); });
    if (events) {
      for (const auto& event : *events) frames.push_back(event.dump());
    }
    return frames;
  });
  RunSupervisor runs(**database, event_hub, hooks,
                     RunnerSettings{.program = config->runner_path,
                                    .entrypoint = config->runner_entrypoint,
                                    .work_root = config->data_dir / "automation" / "runs"});
  if (auto recovered = runs.recover_interrupted(); !recovered) {
    return start_failure(recovered.error().message());
  }
  if (::access(config->runner_path.c_str(), X_OK) != 0) {
    log_info("the script runner {} is missing; automation runs will fail until it is there",
             config->runner_path.string());
  }
  EspeakSynthesizer espeak;
  SpeechService speech(settings, fetcher, &espeak);
  WorkQueue slow_work(slow_work_threads);
  RunScheduler scheduler(**database, runs, [&settings] {
    auto stored = settings.stored_members();
    return stored ? automation_settings_from(*stored).max_concurrent_runs : 1;
  });
  scheduler.start();
  AppContext app{*config, **database, **auth, settings, runs, scheduler,
                 fetcher, ai, speech, std::chrono::system_clock::now(), slow_work};
  Router router = build_router(app);
  router.drop_docs();  // the OpenAPI document holds them now
  OriginPolicy origins(config->cors_origins, config->host, config->port);
  Api api(router, origins, **auth);

  SocketChannels channels;
  ChatAssistant assistant(**database, settings, ai);
  InterviewService interview(**database, ai);
  WorkQueue interview_scoring(interview_scoring_threads, interview_scoring_backlog);
  channels.add("/api/ws/interview", interview_channel(interview, interview_scoring));
  channels.add("/api/ws/automation", automation_channel(event_hub));
  // Sockets were opened with the keys being replaced: they end with them.
  (*auth)->on_keys_replaced([&channels] { channels.close_all(); });

  HttpServer server(api, channels, slow_work, NetworkOptions{});
  // Made after the server so that it goes first at exit: streams still running are stopped
  // while their sockets still exist.
  ChatStreams chat_streams(max_chat_streams);
  channels.add("/api/ws/chat", chat_channel(assistant, chat_streams));
  auto port = server.listen(config->host, config->port);
  if (!port) return start_failure(port.error().message());
  origins.set_port(*port);
  std::printf("korvane-server listening on http://%s:%u\n", config->host.c_str(),
              static_cast<unsigned>(*port));
  std::fflush(stdout);
  // Start-up builds and drops large temporary structures (migrations, the route documentation):
  // give back the heap pages they leave free, since a server may then idle for hours.
  malloc_trim(0);
  server.run();
  return 0;
}
