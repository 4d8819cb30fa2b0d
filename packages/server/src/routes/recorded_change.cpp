/*
 * Runs a change and its history entry inside one write callback, so an error from either becomes
 * the result of the whole write and the caller gets the record only when both succeeded.
 */
#include "routes/recorded_change.hpp"

#include <chrono>

#include "storage/database.hpp"

namespace korvane::server {

Result<nlohmann::json> recorded_change(Database& database, std::string_view action,
                                       std::string_view category, std::int64_t xp,
                                       const RecordChange& change) {
  return database.write([&](Connection& connection) -> Result<nlohmann::json> {
    // One clock reading serves both, so the record and its history entry carry the same time.
    const auto now = std::chrono::system_clock::now();
    auto record = change(connection, iso8601(now));
    if (!record) return record;
    // A record without a text id is still recorded, just without a subject.
    std::optional<std::string> subject;
    if (record->contains("id") && (*record)["id"].is_string()) subject = (*record)["id"];
    auto recorded = record_action(
        connection, {.action = action, .category = category, .xp = xp, .subject = subject}, now);
    if (!recorded) return fail(recorded.error());
    return record;
  });
}

}  // namespace korvane::server
