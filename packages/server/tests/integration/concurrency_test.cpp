/*
 * Sends batches of requests to one server from parallel threads and checks that the combined
 * outcome is what the one-at-a-time rules allow. A table pairs the requests of a batch with a
 * check on their answers; the loop at the end starts a batch, waits for its answers and then runs
 * the check. The batches share one key and one database, so their order matters: the first check
 * expects a total of exactly 15 XP, and the job save in the second batch would add to that.
 */
#include <functional>
#include <future>
#include <vector>

#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

using ConcurrencyTest = KeyedServerTest;

struct Request {
  std::string method;
  std::string path;
  json body;
};

// Requests fired at the same moment, as a double click or two open windows do: the rules
// that hold one at a time must hold together too.
TEST_F(ConcurrencyTest, ParallelRequestsKeepOneAwardOneRowAndEveryMember) {
  exec_sql(
      "INSERT INTO jobs (id, title, company, location, posted_date, created_at, updated_at) "
      "VALUES ('job-1', 'Tools Programmer', 'Lumen', 'Lyon', '2025-03-01', 'd', 'd')");
  // Asks the server again on each call, so a check reads the total as it stands after its batch.
  const auto xp = [&] {
    return get_as(key, "/api/gamification/progress").json()["data"]["xp"].get<int>();
  };
  const struct {
    const char* name;
    std::vector<Request> requests;
    std::function<void(const std::vector<HttpResult>&)> check;
  } cases[] = {
      {"a once-a-day pipeline award asked for eight times",
       std::vector<Request>(8, {"POST", "/api/gamification/award-xp",
                                {{"amount", 15}, {"reason", "pipeline_job_search"}}}),
       [&](const std::vector<HttpResult>& answers) {
         int awarded = 0;
         for (const auto& answer : answers) {
           // A failed ASSERT returns from this lambda alone: the check ends here, but the loop
           // still goes on to the next batch.
           ASSERT_EQ(answer.status, 200) << answer.body;
           // Which of the eight requests wins is left to timing, so the wins are summed: one true
           // and seven false give 1.
           awarded += answer.json()["data"]["awarded"].get<bool>() ? 1 : 0;
         }
         EXPECT_EQ(awarded, 1);
         EXPECT_EQ(xp(), 15);
       }},
      {"the same job saved eight times",
       std::vector<Request>(8, {"POST", "/api/jobs/save", {{"jobId", "job-1"}}}),
       [&](const std::vector<HttpResult>& answers) {
         // Integer division accepts the whole 2xx range: 200 / 100 and 201 / 100 are both 2.
         for (const auto& answer : answers) EXPECT_EQ(answer.status / 100, 2) << answer.body;
         EXPECT_EQ(get_as(key, "/api/jobs/saved").json().size(), 1u);
         const auto history = get_as(key, "/api/gamification/progress")
                                  .json()["data"]["stats"]["actionHistory"];
         int saves = 0;
         // The history also records other actions, such as unlocked badges, so entries are counted
         // by action and not by the size of the list.
         for (const auto& entry : history) saves += entry["action"] == "job_saved" ? 1 : 0;
         EXPECT_EQ(saves, 1) << history.dump();
       }},
      {"different parts of the settings at once",
       {{"PUT", "/api/settings", {{"theme", "business"}}},
        {"PUT", "/api/settings", {{"language", "ja-JP"}}},
        {"PUT", "/api/settings", {{"notifications", {{"jobAlerts", false}}}}},
        {"PUT", "/api/settings", {{"notifications", {{"levelUp", false}}}}},
        {"PUT", "/api/settings", {{"preferredModel", "gpt-4o"}}},
        {"PUT", "/api/settings/api-keys", {{"localModelName", "llama3.2"}}},
        {"PUT", "/api/settings/api-keys", {{"openaiApiKey", "sk-parallel-123"}}}},
       [&](const std::vector<HttpResult>& answers) {
         for (const auto& answer : answers) EXPECT_EQ(answer.status, 200) << answer.body;
         const auto settings = get_as(key, "/api/settings").json();
         EXPECT_EQ(settings["theme"], "business");
         EXPECT_EQ(settings["language"], "ja-JP");
         EXPECT_EQ(settings["notifications"]["jobAlerts"], false);
         EXPECT_EQ(settings["notifications"]["levelUp"], false);
         // No request sent this member. It must still be true, which shows that the two partial
         // notification updates were merged into the object and did not replace it.
         EXPECT_EQ(settings["notifications"]["achievements"], true);
         EXPECT_EQ(settings["preferredModel"], "gpt-4o");
         EXPECT_EQ(settings["localModelName"], "llama3.2");
         EXPECT_EQ(settings["hasOpenaiKey"], true);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::future<HttpResult>> pending;
    for (const auto& request : c.requests) {
      // std::launch::async gives each request its own thread; a deferred task would run inside
      // get(), one after another. The captured request reference stays valid because the futures
      // are drained within this pass of the loop.
      pending.push_back(std::async(std::launch::async, [&] {
        return send_as(key, request.method, request.path, request.body);
      }));
    }
    std::vector<HttpResult> answers;
    for (auto& answer : pending) answers.push_back(answer.get());
    c.check(answers);
  }
}

}  // namespace
}  // namespace korvane::server::testing
