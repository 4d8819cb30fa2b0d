#include "routes/table_answer_cache.hpp"

#include <nlohmann/json.hpp>

#include "storage/change_counters.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

// A read transaction: the counters and the rows read in it come from one snapshot, so an
// answer is never filed under a generation it does not show.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Connection& connection) : connection_(connection) {}
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;
  ~ReadSnapshot() {
    if (open_) (void)connection_.exec("COMMIT");
  }
  Outcome begin() {
    auto begun = connection_.exec("BEGIN");
    open_ = begun.has_value();
    return begun;
  }

 private:
  Connection& connection_;
  bool open_ = false;
};

struct Built {
  std::int64_t generation = 0;
  std::string body;
};

}  // namespace

TableAnswerCache::TableAnswerCache(Database& database, std::vector<std::string_view> tables,
                                   Builder build)
    : database_(database), tables_(std::move(tables)), build_(std::move(build)) {}

Result<std::shared_ptr<const CachedEntity>> TableAnswerCache::current() {
  const auto kept = [&](std::int64_t generation) -> std::shared_ptr<const CachedEntity> {
    std::scoped_lock lock(entity_mutex_);
    return entity_ && generation_ >= generation ? entity_ : nullptr;
  };
  auto generation =
      database_.read([&](Connection& connection) { return change_generation(connection, tables_); });
  if (!generation) return fail(generation.error());
  if (auto entity = kept(*generation)) return entity;

  std::scoped_lock building(build_mutex_);
  if (auto entity = kept(*generation)) return entity;
  auto built = database_.read([&](Connection& connection) -> Result<Built> {
    ReadSnapshot snapshot(connection);
    if (auto begun = snapshot.begin(); !begun) return fail(begun.error());
    auto now = change_generation(connection, tables_);
    if (!now) return fail(now.error());
    auto body = build_(connection);
    if (!body) return fail(body.error());
    return Built{*now, std::move(*body)};
  });
  if (!built) return fail(built.error());
  auto entity = std::make_shared<const CachedEntity>(std::move(built->body));
  std::scoped_lock lock(entity_mutex_);
  entity_ = entity;
  generation_ = built->generation;
  return std::shared_ptr<const CachedEntity>(entity);
}

Result<HttpResponse> TableAnswerCache::respond(const HttpRequest& request, BrowserCache policy) {
  auto entity = current();
  if (!entity) return fail(entity.error());
  return (*entity)->respond(request, policy);
}

TableAnswerCache::Builder json_builder(std::function<Result<nlohmann::json>(Connection&)> answer) {
  return [answer = std::move(answer)](Connection& connection) -> Result<std::string> {
    auto built = answer(connection);
    if (!built) return fail(built.error());
    return built->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
}

}  // namespace korvane::server
