#include "ai/usage_report.hpp"

#include <cmath>
#include <map>
#include <tuple>

#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Figures of a group of provider calls.
struct Tally {
  std::int64_t requests = 0;
  std::int64_t successes = 0;
  std::int64_t prompt_tokens = 0;
  std::int64_t completion_tokens = 0;
  std::int64_t latency_total = 0;  // of the successful calls

  void add(const Tally& other) {
    requests += other.requests;
    successes += other.successes;
    prompt_tokens += other.prompt_tokens;
    completion_tokens += other.completion_tokens;
    latency_total += other.latency_total;
  }
  json to_json() const {
    return {{"requests", requests},
            {"successfulRequests", successes},
            {"failedRequests", requests - successes},
            {"promptTokens", prompt_tokens},
            {"completionTokens", completion_tokens},
            {"averageLatencyMs",
             successes > 0 ? std::llround(static_cast<double>(latency_total) /
                                          static_cast<double>(successes))
                           : 0}};
  }
};

template <typename Key>
json grouped(const std::map<Key, Tally>& groups, const auto& describe) {
  std::vector<std::pair<Key, Tally>> ordered(groups.begin(), groups.end());
  std::ranges::stable_sort(ordered, [](const auto& a, const auto& b) {
    return a.second.requests > b.second.requests;
  });
  json out = json::array();
  for (const auto& [key, tally] : ordered) {
    json entry = describe(key);
    entry.update(tally.to_json());
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace

Result<json> usage_report(Connection& connection) {
  auto messages = connection.prepare(
      "SELECT count(*), coalesce(sum(role = 'user'), 0), coalesce(sum(role = 'assistant'), 0), "
      "(SELECT count(*) FROM chat_sessions) FROM chat_messages");
  if (!messages) return fail(messages.error());
  if (auto row = messages->step(); !row) return fail(row.error());
  json report{{"totalMessages", messages->integer(0)},
              {"userMessages", messages->integer(1)},
              {"assistantMessages", messages->integer(2)},
              {"sessions", messages->integer(3)}};

  auto calls = connection.prepare(
      "SELECT provider, coalesce(model, ''), coalesce(purpose, ''), count(*), sum(success), "
      "sum(prompt_tokens), sum(completion_tokens), "
      "coalesce(sum(CASE WHEN success THEN latency_ms ELSE 0 END), 0) "
      "FROM ai_usage GROUP BY provider, model, purpose");
  if (!calls) return fail(calls.error());
  Tally total;
  std::map<std::string, Tally> by_provider;
  std::map<std::pair<std::string, std::string>, Tally> by_model;
  std::map<std::string, Tally> by_purpose;
  while (true) {
    auto row = calls->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    const Tally tally{calls->integer(3), calls->integer(4), calls->integer(5), calls->integer(6),
                      calls->integer(7)};
    const auto provider = calls->text(0);
    total.add(tally);
    by_provider[provider].add(tally);
    by_model[{provider, calls->text(1)}].add(tally);
    by_purpose[calls->text(2)].add(tally);
  }
  auto totals = total.to_json();
  report["totalRequests"] = totals["requests"];
  totals.erase("requests");
  report.update(totals);
  report["byProvider"] =
      grouped(by_provider, [](const std::string& provider) { return json{{"provider", provider}}; });
  report["byModel"] = grouped(by_model, [](const std::pair<std::string, std::string>& key) {
    return json{{"provider", key.first}, {"model", key.second}};
  });
  report["byPurpose"] =
      grouped(by_purpose, [](const std::string& purpose) { return json{{"purpose", purpose}}; });
  return report;
}

}  // namespace korvane::server
