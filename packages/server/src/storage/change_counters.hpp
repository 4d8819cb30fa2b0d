#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

class Connection;

// Per-table change counters, bumped by triggers inside the writing transaction itself, so an
// answer kept in memory can tell it is stale whoever wrote: a route, a run, an import or
// another process on the same file.
//
// The schema for counting `tables` (the counter table once, then one trigger per table and
// kind of write). Counting a table that is already counted is a programming error.
std::string change_counter_sql(std::span<const std::string_view> tables, bool create_table);

// Every counted table with its counter.
using ChangeCounters = std::vector<std::pair<std::string, std::int64_t>>;

Result<ChangeCounters> read_change_counters(Connection& connection);

// The sum of the counters of `tables`: it only grows, and grows with every write to any of
// them. Fails when a table is not counted.
Result<std::int64_t> sum_of_counters(const ChangeCounters& counters,
                                     std::span<const std::string_view> tables);

// sum_of_counters of the counters as `connection` reads them now.
Result<std::int64_t> change_generation(Connection& connection,
                                       std::span<const std::string_view> tables);

}  // namespace korvane::server
