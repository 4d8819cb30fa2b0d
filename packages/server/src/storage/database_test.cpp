#include "storage/database.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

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
    for (int i = 0; i < 2; ++i) {  // the pool has two connections: reach both
      auto next = database->write(
          [&](Connection& connection) { return insert_note(connection, "kept"); });
      ASSERT_TRUE(next.has_value()) << next.error().message();
    }
    EXPECT_EQ(database.count("SELECT count(*) FROM notes WHERE text = 'lost'"), 0);
    EXPECT_EQ(database.count("SELECT count(*) FROM notes WHERE text = 'kept'"), 2);
  }
}

}  // namespace
}  // namespace korvane::server
