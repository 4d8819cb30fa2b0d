#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "storage/database.hpp"
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// How many times the server is killed: a few under `make test`, many under `make soak`
// (KOR_SOAK_KILLS).
int kill_rounds() {
  const char* value = std::getenv("KOR_SOAK_KILLS");
  return value ? std::max(1, std::atoi(value)) : 5;
}

std::string integrity(const std::filesystem::path& file) {
  auto database = Database::open(file, 1);
  if (!database) return database.error().message();
  auto check = (*database)->read([](Connection& connection) -> Result<std::string> {
    auto statement = connection.prepare("PRAGMA integrity_check");
    if (!statement) return fail(statement.error());
    auto row = statement->step();
    if (!row) return fail(row.error());
    return statement->text(0);
  });
  return check ? *check : check.error().message();
}

// What the writers were told was stored, and what they had sent when the server died.
struct Acknowledged {
  std::mutex mutex;
  std::set<std::string> studios;  // ids answered by POST /api/studios
  int summary = -1;               // the last profile write answered with 200
  int summary_sent = -1;          // the last profile write sent
  std::size_t total = 0;
};

class KillSoakTest : public ServerTest {};

// Writers insert and update through the API while the server is killed with SIGKILL at a
// random moment; after each restart every acknowledged write is there and the file is whole.
TEST_F(KillSoakTest, AcknowledgedWritesSurviveSigkillAtRandomMoments) {
  const int rounds = kill_rounds();
  std::random_device seed_source;
  const auto seed = seed_source();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  start_server();
  const auto key = mint_key();
  Acknowledged acked;
  int next_summary = 0;

  for (int round = 0; round < rounds; ++round) {
    std::atomic<bool> stop{false};
    std::atomic<int> answered_this_round{0};
    std::thread inserter([&] {
      for (int i = 0; !stop; ++i) {
        auto answer = send_as(key, "POST", "/api/studios",
                              {{"name", "Soak " + std::to_string(round) + "-" + std::to_string(i)}});
        if (answer.status / 100 != 2) return;  // the server is gone
        std::scoped_lock lock(acked.mutex);
        acked.studios.insert(answer.json()["id"].get<std::string>());
        ++acked.total;
        ++answered_this_round;
      }
    });
    std::thread updater([&] {
      while (!stop) {
        const int value = next_summary++;
        {
          std::scoped_lock lock(acked.mutex);
          acked.summary_sent = value;
        }
        auto answer = send_as(key, "PUT", "/api/user/profile",
                              {{"summary", "write " + std::to_string(value)}});
        if (answer.status != 200) return;
        std::scoped_lock lock(acked.mutex);
        acked.summary = value;
        ++acked.total;
        ++answered_this_round;
      }
    });
    for (const auto deadline = std::chrono::steady_clock::now() + 20s;
         answered_this_round < 2 && std::chrono::steady_clock::now() < deadline;) {
      std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
    server->kill_hard();
    stop = true;
    inserter.join();
    updater.join();
    ASSERT_GT(answered_this_round, 0) << "round " << round << ": no write was answered";

    ASSERT_EQ(integrity(data_dir / "korvane.db"), "ok") << "round " << round;
    start_server();
    const auto studios = get_as(key, "/api/studios").json();
    std::set<std::string> stored;
    for (const auto& studio : studios) stored.insert(studio["id"].get<std::string>());
    for (const auto& id : acked.studios) {
      ASSERT_TRUE(stored.contains(id)) << "round " << round << ": acknowledged studio " << id
                                       << " is gone";
    }
    const auto summary = get_as(key, "/api/user/profile").json().value("summary", "write -1");
    const int found = std::stoi(summary.substr(6));
    // The acknowledged write is there; only the one in flight may have gone further.
    ASSERT_GE(found, acked.summary) << "round " << round;
    ASSERT_LE(found, acked.summary_sent) << "round " << round;
    next_summary = found + 1;
    acked.summary = acked.summary_sent = found;
  }
  std::printf("[ soak ] %d kills survived, %zu acknowledged writes, none lost\n", rounds,
              acked.total);
}

}  // namespace
}  // namespace korvane::server::testing
