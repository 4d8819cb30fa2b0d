#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "core/status.hpp"
#include "storage/change_counters.hpp"
#include "storage/database.hpp"

namespace korvane::server {

// A read transaction: the counters and the rows read in it come from one snapshot, so a value
// is never filed under a generation it does not show.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Connection& connection) : connection_(connection) {}
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;
  ~ReadSnapshot();
  Outcome begin();

 private:
  Connection& connection_;
  bool open_ = false;
};

// Runs `build` on one connection inside a read snapshot and sets `generation` to the tables'
// generation in that snapshot, so what was built is filed under the generation it shows.
template <typename Build>
auto read_at_generation(Database& database, const std::vector<std::string_view>& tables,
                        std::int64_t& generation, const Build& build)
    -> decltype(build(std::declval<Connection&>())) {
  return database.read([&](Connection& connection) -> decltype(build(connection)) {
    ReadSnapshot snapshot(connection);
    if (auto begun = snapshot.begin(); !begun) return fail(begun.error());
    auto now = change_generation(connection, tables);
    if (!now) return fail(now.error());
    generation = *now;
    return build(connection);
  });
}

// A value built from a few tables, kept in memory until a write changes one of them, as their
// change counters tell (storage/change_counters), whoever wrote: a route, a run, an import or
// another process. A reader then pays one small counter read instead of the build. Safe to
// share between threads.
template <typename T>
class KeptPerGeneration {
 public:
  using Builder = std::function<Result<std::shared_ptr<const T>>(Connection&)>;

  // `tables` must be counted; `build` reads them on the connection it is given.
  KeptPerGeneration(Database& database, std::vector<std::string_view> tables, Builder build)
      : database_(database), tables_(std::move(tables)), build_(std::move(build)) {}

  // The kept value when it is still current; null when a build is due (current() makes it).
  Result<std::shared_ptr<const T>> if_current() {
    auto generation = database_.generation(tables_);
    if (!generation) return fail(generation.error());
    return kept(*generation);
  }

  // The value for the tables as they are now, built first when they changed since the last
  // build. Concurrent readers wait for one build instead of making their own.
  Result<std::shared_ptr<const T>> current() {
    auto generation = database_.generation(tables_);
    if (!generation) return fail(generation.error());
    if (auto value = kept(*generation)) return value;

    std::scoped_lock building(build_mutex_);
    if (auto value = kept(*generation)) return value;
    std::int64_t built_generation = 0;
    auto built = read_at_generation(database_, tables_, built_generation, build_);
    if (!built) return fail(built.error());
    std::scoped_lock lock(value_mutex_);
    value_ = *built;
    generation_ = built_generation;
    return std::move(*built);
  }

 private:
  std::shared_ptr<const T> kept(std::int64_t generation) {
    std::scoped_lock lock(value_mutex_);
    return value_ && generation_ >= generation ? value_ : nullptr;
  }

  Database& database_;
  std::vector<std::string_view> tables_;
  Builder build_;
  std::mutex build_mutex_;
  std::mutex value_mutex_;  // guards value_ and generation_
  std::shared_ptr<const T> value_;
  std::int64_t generation_ = -1;
};

}  // namespace korvane::server
