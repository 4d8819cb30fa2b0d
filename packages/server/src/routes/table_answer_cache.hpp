#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/status.hpp"
#include "http/cached_entity.hpp"
#include "storage/kept_per_generation.hpp"

namespace korvane::server {

// The answer of a route that lists whole tables, kept in memory (with its tag and compressed
// forms) until a write changes one of the tables it reads, as their change counters tell.
// A request then pays one small counter read instead of building megabytes of JSON.
class TableAnswerCache {
 public:
  using Builder = std::function<Result<std::string>(Connection&)>;

  // `tables` must be counted (storage/change_counters); `build` writes the answer's JSON.
  TableAnswerCache(Database& database, std::vector<std::string_view> tables, Builder build);

  // The entity for the tables as they are now, built first when they changed since the
  // last build. Concurrent requests wait for one build instead of making their own.
  Result<std::shared_ptr<const CachedEntity>> current();

  // The current entity as the request asks for it (CachedEntity::respond).
  Result<HttpResponse> respond(const HttpRequest& request, BrowserCache policy);

 private:
  KeptPerGeneration<CachedEntity> kept_;
};

// A builder for answers made as JSON values (lists of a few hundred records at most).
TableAnswerCache::Builder json_builder(std::function<Result<nlohmann::json>(Connection&)> answer);

}  // namespace korvane::server
