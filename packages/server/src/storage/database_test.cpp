#include "storage/database.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "storage/test_database.hpp"

namespace korvane::server {
namespace {

using testing::TestDatabase;

Outcome insert_note(Connection& connection, const std::string& text) {
  auto statement = connection.prepare("INSERT INTO notes (text) VALUES (?1)");
  if (!statement) return fail(statement.error());
  return statement->bind_all(text).run();
}

// Every way a transaction's work can end badly; each is followed by a write that must commit
// at once on the same pool (a transaction left open would make it fail or wait for the busy
// time-out), and nothing of the failed work may remain.
TEST(DatabaseTest, FailedWorkNeverLeavesItsTransactionOpen) {
  static const struct {
    const char* name;
    std::function<Outcome(Connection&)> work;
  } cases[] = {
      {"returns an error",
       [](Connection& connection) -> Outcome {
         if (auto done = insert_note(connection, "lost"); !done) return done;
         return fail(Status::invalid("refused"));
       }},
      {"throws std::exception",
       [](Connection& connection) -> Outcome {
         if (auto done = insert_note(connection, "lost"); !done) return done;
         throw std::runtime_error("boom");
       }},
      {"throws something else",
       [](Connection& connection) -> Outcome {
         if (auto done = insert_note(connection, "lost"); !done) return done;
         throw 42;
       }},
      {"holds a statement mid-step while throwing",
       [](Connection& connection) -> Outcome {
         if (auto done = insert_note(connection, "lost"); !done) return done;
         auto statement = connection.prepare("SELECT text FROM notes");
         if (!statement) return fail(statement.error());
         (void)statement->step();
         throw std::runtime_error("boom with a live statement");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase database;
    database.exec("CREATE TABLE notes (text TEXT NOT NULL)");
    try {
      auto outcome = database->write(c.work);
      EXPECT_FALSE(outcome.has_value());
    } catch (...) {
    }
    for (int i = 0; i < 2; ++i) {  // the idle connection, the failed work's, is the one reused
      auto next =
          database->write([&](Connection& connection) { return insert_note(connection, "kept"); });
      ASSERT_TRUE(next.has_value()) << next.error().message();
    }
    EXPECT_EQ(database.count("SELECT count(*) FROM notes WHERE text = 'lost'"), 0);
    EXPECT_EQ(database.count("SELECT count(*) FROM notes WHERE text = 'kept'"), 2);
  }
}

// Descriptors this process holds on the database file itself: one per open connection.
int descriptors_on(const std::filesystem::path& file) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == file) ++count;
  }
  return count;
}

// Connections are opened as concurrent work needs them, never more than the pool's size, and
// work beyond that waits for one to come back instead of failing.
TEST(DatabaseTest, PoolOpensConnectionsAsConcurrentWorkNeedsThem) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("korvane-pool-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto file = std::filesystem::canonical(folder) / "korvane.db";
  {
    constexpr std::size_t pool_size = 3;
    auto database = Database::open(file, pool_size);
    ASSERT_TRUE(database.has_value());
    const int at_start = descriptors_on(file);  // the first connection and the counters'
    for (int i = 0; i < 5; ++i) {
      auto done =
          (*database)->read([](Connection& connection) { return connection.exec("SELECT 1"); });
      ASSERT_TRUE(done.has_value());
    }
    EXPECT_EQ(descriptors_on(file), at_start) << "work one after another shares one connection";

    std::atomic<int> inside = 0;
    std::atomic<int> most_inside = 0;
    std::vector<std::jthread> workers;
    for (int i = 0; i < 6; ++i) {
      workers.emplace_back([&] {
        auto done = (*database)->read([&](Connection& connection) {
          const int now = ++inside;
          for (int seen = most_inside;
               now > seen && !most_inside.compare_exchange_weak(seen, now);) {
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          --inside;
          return connection.exec("SELECT 1");
        });
        EXPECT_TRUE(done.has_value());
      });
    }
    workers.clear();
    EXPECT_EQ(most_inside, static_cast<int>(pool_size));
    EXPECT_EQ(descriptors_on(file), at_start + static_cast<int>(pool_size) - 1);
  }
  std::filesystem::remove_all(folder);
}

// One write to the settings table, committed on a connection of its own.
void write_settings_on(Connection& connection, int n) {
  auto statement = connection.prepare(
      "INSERT INTO settings (id, data, created_at, updated_at) VALUES ('default', ?1, 'c', 'u') "
      "ON CONFLICT (id) DO UPDATE SET data = excluded.data");
  ASSERT_TRUE(statement.has_value());
  auto done = statement->bind_all("{\"n\": " + std::to_string(n) + "}").run();
  ASSERT_TRUE(done.has_value()) << done.error().message();
}

// The generation is read without a transaction while nothing commits: every commit by a
// connection outside the pool, also after the WAL was truncated and begun again from its first
// frame, must still show in the very next read. (Another process's writes: the job catalogue's
// integration test writes beside the running server.)
TEST(DatabaseTest, GenerationSeesEveryCommitOfAnyConnection) {
  TestDatabase database;
  static constexpr std::array<std::string_view, 1> tables{"settings"};
  auto outside = Connection::open(database->path());
  ASSERT_TRUE(outside.has_value());
  const auto generation = [&] {
    auto value = database->generation(tables);
    EXPECT_TRUE(value.has_value());
    return value.value_or(-1);
  };
  auto seen = generation();
  EXPECT_EQ(generation(), seen) << "moved without a commit";

  const struct {
    const char* name;
    std::function<void(int)> commit;
  } cases[] = {
      {"another connection", [&](int n) { write_settings_on(**outside, n); }},
      {"after the WAL was truncated",
       [&](int n) {
         ASSERT_TRUE((*outside)->exec("PRAGMA wal_checkpoint(TRUNCATE)").has_value());
         write_settings_on(**outside, n);
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 20; ++i) {
      c.commit(++n);
      const auto now = generation();
      EXPECT_GT(now, seen) << "commit " << n << " not seen";
      seen = now;
    }
  }
}

}  // namespace
}  // namespace korvane::server
