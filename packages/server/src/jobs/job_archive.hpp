#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/clock.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Connection;
class Database;
class SettingsService;

struct ArchiveSweep {
  std::int64_t archived = 0;  // left the list
  std::int64_t restored = 0;  // back on the list (the period was made longer)
};

// Jobs no source has listed since `cutoff` (ISO-8601) leave the job list: they are marked
// archived at `now`, kept, and stay searchable. Saved jobs and jobs applied to are never
// archived. Archived jobs listed since the cutoff (after the period was made longer) come
// back. Rows that do not change are not written.
Result<ArchiveSweep> sweep_stale_jobs(Connection& connection, const std::string& cutoff,
                                      const std::string& now);

// Runs the sweep with the period of the settings (automationSettings.jobProviders
// .staleJobArchiveDays): after every refresh, and otherwise at most once an hour or as soon
// as the settings changed, whichever comes first.
class JobArchiver {
 public:
  JobArchiver(Database& database, SettingsService& settings)
      : database_(database), settings_(settings) {}

  Result<ArchiveSweep> sweep(SystemTime now);
  Outcome sweep_if_due(SystemTime now);

 private:
  Result<ArchiveSweep> sweep_locked(SystemTime now, std::int64_t settings_generation);
  Result<std::int64_t> settings_generation();

  Database& database_;
  SettingsService& settings_;
  std::mutex mutex_;
  std::optional<SystemTime> last_sweep_;
  std::int64_t swept_settings_generation_ = -1;
};

}  // namespace korvane::server
