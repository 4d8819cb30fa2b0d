#include "storage/kept_answers.hpp"

#include "storage/database.hpp"
#include "storage/kept_per_generation.hpp"

namespace korvane::server {

KeptAnswers::KeptAnswers(Database& database, std::vector<std::string_view> tables,
                         std::size_t capacity)
    : database_(database), tables_(std::move(tables)), capacity_(capacity) {}

std::shared_ptr<const std::string> KeptAnswers::kept(const std::string& question,
                                                     std::int64_t generation) {
  std::scoped_lock lock(mutex_);
  if (generation != generation_) return nullptr;
  const auto found = answers_.find(question);
  return found == answers_.end() ? nullptr : found->second;
}

Result<std::shared_ptr<const std::string>> KeptAnswers::if_current(const std::string& question) {
  auto generation = database_.generation(tables_);
  if (!generation) return fail(generation.error());
  return kept(question, *generation);
}

Result<std::shared_ptr<const std::string>> KeptAnswers::current(const std::string& question,
                                                                const Builder& build) {
  auto generation = database_.generation(tables_);
  if (!generation) return fail(generation.error());
  if (auto answer = kept(question, *generation)) return answer;

  std::int64_t built_generation = 0;
  auto built = read_at_generation(database_, tables_, built_generation, build);
  if (!built) return fail(built.error());
  auto answer = std::make_shared<const std::string>(std::move(*built));
  std::scoped_lock lock(mutex_);
  // An answer read before a write that another request has already seen is given, not kept.
  if (built_generation < generation_) return answer;
  if (built_generation > generation_ || answers_.size() >= capacity_) answers_.clear();
  generation_ = built_generation;
  answers_[question] = answer;
  return answer;
}

}  // namespace korvane::server
