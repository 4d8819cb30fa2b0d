#include "jobs/job_archive.hpp"

#include <array>
#include <string_view>

#include "jobs/job_provider_settings.hpp"
#include "settings/settings_service.hpp"
#include "storage/change_counters.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

constexpr auto sweep_interval = std::chrono::hours(1);
constexpr std::array<std::string_view, 1> settings_table{"settings"};

// Rows written before last_seen_at existed have their last update instead.
constexpr std::string_view archive_sql = R"sql(
UPDATE jobs SET archived_at = ?2
WHERE archived_at IS NULL AND coalesce(last_seen_at, updated_at) < ?1
  AND id NOT IN (SELECT job_id FROM saved_jobs)
  AND id NOT IN (SELECT job_id FROM job_applications WHERE job_id IS NOT NULL)
)sql";

constexpr std::string_view restore_sql = R"sql(
UPDATE jobs SET archived_at = NULL
WHERE archived_at IS NOT NULL AND coalesce(last_seen_at, updated_at) >= ?1
)sql";

template <typename... Values>
Result<std::int64_t> changed_rows(Connection& connection, std::string_view sql,
                                  const Values&... values) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  if (auto done = statement->bind_all(values...).run(); !done) return fail(done.error());
  return connection.changes();
}

}  // namespace

Result<ArchiveSweep> sweep_stale_jobs(Connection& connection, const std::string& cutoff,
                                      const std::string& now) {
  auto archived = changed_rows(connection, archive_sql, cutoff, now);
  if (!archived) return fail(archived.error());
  auto restored = changed_rows(connection, restore_sql, cutoff);
  if (!restored) return fail(restored.error());
  return ArchiveSweep{*archived, *restored};
}

Result<std::int64_t> JobArchiver::settings_generation() {
  return database_.read(
      [](Connection& connection) { return change_generation(connection, settings_table); });
}

Result<ArchiveSweep> JobArchiver::sweep(SystemTime now) {
  auto generation = settings_generation();
  if (!generation) return fail(generation.error());
  std::scoped_lock lock(mutex_);
  return sweep_locked(now, *generation);
}

Outcome JobArchiver::sweep_if_due(SystemTime now) {
  auto generation = settings_generation();
  if (!generation) return fail(generation.error());
  std::scoped_lock lock(mutex_);
  const bool due = !last_sweep_ || now - *last_sweep_ >= sweep_interval ||
                   now < *last_sweep_ || *generation != swept_settings_generation_;
  if (!due) return {};
  auto swept = sweep_locked(now, *generation);
  if (!swept) return fail(swept.error());
  return {};
}

Result<ArchiveSweep> JobArchiver::sweep_locked(SystemTime now, std::int64_t settings_generation) {
  auto stored = settings_.stored_members();
  if (!stored) return fail(stored.error());
  const auto days = job_provider_settings(*stored).archive_after_days;
  const std::string cutoff = iso8601(now - std::chrono::days(days));
  auto swept = database_.write(
      [&](Connection& connection) { return sweep_stale_jobs(connection, cutoff, iso8601(now)); });
  if (!swept) return fail(swept.error());
  last_sweep_ = now;
  swept_settings_generation_ = settings_generation;
  return swept;
}

}  // namespace korvane::server
