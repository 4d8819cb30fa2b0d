#include "routes/table_answer_cache.hpp"

#include <nlohmann/json.hpp>

#include "core/json_text.hpp"

namespace korvane::server {

TableAnswerCache::TableAnswerCache(Database& database, std::vector<std::string_view> tables,
                                   Builder build)
    : kept_(database, std::move(tables),
            [build = std::move(build)](
                Connection& connection) -> Result<std::shared_ptr<const CachedEntity>> {
              auto body = build(connection);
              if (!body) return fail(body.error());
              return std::make_shared<const CachedEntity>(std::move(*body));
            }) {}

Result<std::shared_ptr<const CachedEntity>> TableAnswerCache::current() {
  return kept_.current();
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
    return compact_json(*built);
  };
}

}  // namespace korvane::server
