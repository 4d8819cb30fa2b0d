// In-process figures of the server's storage paths on a 10 000-job workspace: workspace
// search, autocomplete, the dashboard statistics, the job list and recommendations, and the
// settings record.
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/crypto.hpp"
#include "core/http_client.hpp"
#include "jobs/job_recommendations.hpp"
#include "jobs/job_store.hpp"
#include "search/workspace_search.hpp"
#include "settings/settings_service.hpp"
#include "stats/workspace_stats.hpp"
#include "storage/database.hpp"
#include "workspace_seed.hpp"

namespace {

using namespace korvane::server;

// One seeded workspace shared by every benchmark of the process.
struct Workspace {
  Workspace()
      : folder(std::filesystem::temp_directory_path() / ("korvane-bench-" + random_token(6))) {
    if (!bench::seed_workspace(folder, 10000)) std::abort();
    database = std::move(*Database::open(folder / "korvane.db", 2));
  }
  ~Workspace() {
    database.reset();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  std::unique_ptr<Database> database;
};

Workspace& workspace() {
  static Workspace shared;
  return shared;
}

void search(benchmark::State& state, const char* query) {
  auto& database = *workspace().database;
  for (auto _ : state) {
    auto hits = database.read([&](Connection& c) { return search_workspace(c, query, 20); });
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK_CAPTURE(search, one_word, "unreal");
BENCHMARK_CAPTURE(search, two_words, "senior gameplay");
BENCHMARK_CAPTURE(search, rare_word, "houdini montreal");

void autocomplete(benchmark::State& state) {
  auto& database = *workspace().database;
  for (auto _ : state) {
    auto hits = database.read([](Connection& c) { return autocomplete_titles(c, "gam", 8); });
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(autocomplete);

void dashboard(benchmark::State& state) {
  auto& database = *workspace().database;
  for (auto _ : state) {
    auto stats = database.read(
        [](Connection& c) { return dashboard_stats(c, std::chrono::system_clock::now()); });
    benchmark::DoNotOptimize(stats);
  }
}
BENCHMARK(dashboard);

// GET /api/jobs without filters: every job record, as the board loads it.
void jobs_list(benchmark::State& state) {
  auto& database = *workspace().database;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto answer = database.read([](Connection& c) { return list_jobs_answer(c, JobQuery{}); });
    bytes = answer ? answer->size() : 0;
    benchmark::DoNotOptimize(answer);
  }
  state.counters["answerBytes"] = static_cast<double>(bytes);
}
BENCHMARK(jobs_list)->Unit(benchmark::kMillisecond);

void jobs_recommendations(benchmark::State& state) {
  auto& database = *workspace().database;
  for (auto _ : state) {
    auto answer = database.read([](Connection& c) { return recommendations_answer(c, 12); });
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(jobs_recommendations)->Unit(benchmark::kMillisecond);

void settings_record(benchmark::State& state) {
  auto& shared = workspace();
  CurlFetcher fetcher;
  SettingsService settings(*shared.database,
                           *SecretBox::open_key_file(shared.folder / "secret.key"), fetcher,
                           std::chrono::seconds(1));
  for (auto _ : state) {
    auto record = settings.record();
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(settings_record);

}  // namespace

BENCHMARK_MAIN();
