#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

class Connection;
class Database;

// Answers that depend on a few tables and on what was asked (a search and its options), kept
// by the text of the question until a write changes one of the tables, as their change
// counters tell (storage/change_counters). At most `capacity` are kept: a full set starts
// afresh, as does every change of the tables. Safe to share between threads.
class KeptAnswers {
 public:
  using Builder = std::function<Result<std::string>(Connection&)>;

  // `tables` must be counted.
  KeptAnswers(Database& database, std::vector<std::string_view> tables, std::size_t capacity);

  // The kept answer to `question` when it is still current; null otherwise.
  Result<std::shared_ptr<const std::string>> if_current(const std::string& question);

  // The answer to `question` for the tables as they are now: the kept one, or one `build`
  // writes (and that is kept).
  Result<std::shared_ptr<const std::string>> current(const std::string& question,
                                                     const Builder& build);

 private:
  std::shared_ptr<const std::string> kept(const std::string& question, std::int64_t generation);

  Database& database_;
  std::vector<std::string_view> tables_;
  std::size_t capacity_;
  std::mutex mutex_;  // guards answers_ and generation_
  std::unordered_map<std::string, std::shared_ptr<const std::string>> answers_;
  std::int64_t generation_ = -1;
};

}  // namespace korvane::server
