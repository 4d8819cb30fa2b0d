// In-process figures of the server's storage paths on a 10 000-job workspace: workspace
// search, autocomplete, the dashboard statistics, the job list and recommendations, and the
// settings record; and what a write costs at 10 000 and 100 000 jobs: the job list built and
// compressed again, and a refresh that lists every job again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

#include "core/crypto.hpp"
#include "core/http_client.hpp"
#include "http/cached_entity.hpp"
#include "jobs/job_archive.hpp"
#include "jobs/job_recommendations.hpp"
#include "jobs/job_store.hpp"
#include "search/workspace_search.hpp"
#include "settings/settings_service.hpp"
#include "stats/workspace_stats.hpp"
#include "storage/database.hpp"
#include "workspace_seed.hpp"

namespace {

using namespace korvane::server;

// Seeded workspaces shared by every benchmark of the process, one per size.
struct Workspace {
  explicit Workspace(int jobs)
      : folder(std::filesystem::temp_directory_path() / ("korvane-bench-" + random_token(6))) {
    if (!bench::seed_workspace(folder, jobs)) std::abort();
    database = std::move(*Database::open(folder / "korvane.db", 2));
  }
  ~Workspace() {
    database.reset();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  std::unique_ptr<Database> database;
};

Workspace& workspace(int jobs = 10000) {
  static std::map<int, std::unique_ptr<Workspace>> shared;
  auto& slot = shared[jobs];
  if (!slot) slot = std::make_unique<Workspace>(jobs);
  return *slot;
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

// The first answer of the job list after a write: the list built, tagged and compressed.
void catalogue_rebuild_br(benchmark::State& state) {
  auto& database = *workspace(static_cast<int>(state.range(0))).database;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto answer = database.read([](Connection& c) { return list_jobs_answer(c, JobQuery{}); });
    const CachedEntity entity(std::move(*answer));
    auto compressed = entity.encoded(ContentCoding::br);
    bytes = compressed->size();
    benchmark::DoNotOptimize(compressed);
  }
  state.counters["brotliBytes"] = static_cast<double>(bytes);
}
BENCHMARK(catalogue_rebuild_br)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A refresh that finds every job again: the upserts in one transaction, then the archive sweep.
void refresh_relisting_every_job(benchmark::State& state) {
  auto& database = *workspace(static_cast<int>(state.range(0))).database;
  auto jobs = database.read([](Connection& c) -> Result<std::vector<StoredJob>> {
    auto rows = c.prepare("SELECT id, title, company, location, data FROM jobs");
    if (!rows) return fail(rows.error());
    std::vector<StoredJob> out;
    while (*rows->step()) {
      out.push_back({.id = rows->text(0),
                     .title = rows->text(1),
                     .company = rows->text(2),
                     .location = rows->text(3),
                     .content_hash = content_hash_of(rows->text(1), rows->text(2),
                                                     rows->text(3), rows->text(4)),
                     .data = nlohmann::json::parse(rows->text_view(4))});
    }
    return out;
  });
  for (auto _ : state) {
    const auto now = std::chrono::system_clock::now();
    auto counts = database.write(
        [&](Connection& c) { return upsert_jobs(c, *jobs, iso8601(now)); });
    auto swept = database.write([&](Connection& c) {
      return sweep_stale_jobs(c, iso8601(now - std::chrono::days(30)), iso8601(now));
    });
    benchmark::DoNotOptimize(counts);
    benchmark::DoNotOptimize(swept);
  }
}
BENCHMARK(refresh_relisting_every_job)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
