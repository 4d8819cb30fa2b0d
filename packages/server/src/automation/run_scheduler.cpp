#include "automation/run_scheduler.hpp"

#include <algorithm>

#include "core/crypto.hpp"
#include "core/log.hpp"
#include "storage/database.hpp"
#include "storage/run_store.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Runs queued to start at once beyond this are refused: something keeps asking faster than
// runs finish.
constexpr std::int64_t max_queued_runs = 20;

Result<std::int64_t> queued_runs(Connection& connection) {
  auto statement = connection.prepare(
      "SELECT count(*) FROM automation_runs WHERE status = 'pending' AND run_at IS NULL");
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  return statement->integer(0);
}

}  // namespace

RunScheduler::RunScheduler(Database& database, RunSupervisor& supervisor,
                           std::function<int()> limit)
    : database_(database), supervisor_(supervisor), limit_(std::move(limit)) {
  supervisor_.on_finished([this](const std::string&) { wake(); });
}

RunScheduler::~RunScheduler() {
  supervisor_.on_finished({});
  if (thread_.joinable()) {
    thread_.request_stop();
    wake_.notify_all();
    thread_.join();
  }
}

void RunScheduler::start() {
  thread_ = std::jthread([this](std::stop_token stop) { dispatch_loop(stop); });
}

void RunScheduler::wake() {
  {
    std::scoped_lock lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

Result<json> RunScheduler::submit(RunStart start, std::optional<SystemTime> run_at) {
  if (std::ranges::find(run_types, start.type) == run_types.end()) {
    return fail(Status::invalid("type must be one of scrape, job_apply, email"));
  }
  const std::string run_id = "run_" + random_token(16);
  auto record = database_.write([&](Connection& connection) -> Result<json> {
    if (!run_at) {
      auto queued = queued_runs(connection);
      if (!queued) return fail(queued.error());
      if (*queued >= max_queued_runs) {
        return fail(Status::conflict("Too many automation runs are waiting to start"));
      }
    }
    NewRun run{run_id, start.type, start.input, start.job_id};
    if (run_at) run.run_at = iso8601(*run_at);
    if (auto inserted = insert_run(connection, run); !inserted) return fail(inserted.error());
    return load_run(connection, run_id);
  });
  if (record) wake();
  return record;
}

std::optional<SystemTime> RunScheduler::dispatch() {
  const auto now = std::chrono::system_clock::now();
  auto due = database_.read([&](Connection& connection) { return due_runs(connection, iso8601(now)); });
  if (!due) {
    log_info("automation scheduler: cannot read waiting runs: {}", due.error().message());
    return now + std::chrono::seconds(5);
  }
  for (const auto& run_id : *due) {
    auto launched = supervisor_.launch(run_id, std::max(1, limit_()));
    if (!launched && launched.error().code() == Status::Code::conflict) {
      return std::nullopt;  // every slot is taken: the next run to end wakes us
    }
    // not_found: cancelled or started meanwhile; anything else is the run's own failure.
  }
  auto next = database_.read([](Connection& connection) { return next_scheduled_time(connection); });
  if (!next || !*next) return std::nullopt;
  return parse_timestamp(**next);
}

void RunScheduler::dispatch_loop(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    woken_ = false;
    lock.unlock();
    const auto next = dispatch();
    lock.lock();
    const auto woken = [&] { return woken_; };
    if (next) {
      wake_.wait_until(lock, stop, *next, woken);
    } else {
      wake_.wait(lock, stop, woken);
    }
  }
}

}  // namespace korvane::server
