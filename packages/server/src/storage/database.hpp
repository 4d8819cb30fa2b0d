#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/status.hpp"
#include "storage/change_counters.hpp"
#include "storage/wal_index.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace korvane::server {

class Connection;

// A prepared statement. Statements come from the connection's cache and are reset and
// unbound when this handle goes away, so a hot query is compiled once per connection.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as in SQLite.
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  Statement& bind(int index, std::int64_t number);
  Statement& bind(int index, int number) { return bind(index, static_cast<std::int64_t>(number)); }
  Statement& bind(int index, bool flag) { return bind(index, static_cast<std::int64_t>(flag)); }
  Statement& bind(int index, double number);
  Statement& bind(int index, std::nullptr_t);
  Statement& bind_blob(int index, const std::vector<std::uint8_t>& bytes);
  // The value of `column` in the current row of `source`, type and all (copies between
  // databases of the same schema).
  Statement& bind_column(int index, const Statement& source, int column);
  template <typename T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, nullptr);
  }

  // Binds the arguments to parameters 1, 2, 3… in order.
  template <typename... Args>
  Statement& bind_all(const Args&... args) {
    int index = 0;
    (bind(++index, args), ...);
    return *this;
  }

  // True when a row is ready, false when the statement is done.
  Result<bool> step();
  // Steps until done (for statements that return no rows).
  Outcome run();

  int column_count() const;
  std::string column_name(int column) const;
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  int column_type(int column) const;
  bool is_null(int column) const;
  std::string text(int column) const;
  // The text without a copy; valid until the next step, reset or read of another type.
  std::string_view text_view(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;
  std::vector<std::uint8_t> blob(int column) const;

 private:
  friend class Connection;
  // `in_use` is the cache slot's flag, or null for a private statement finalized here.
  Statement(Connection* connection, sqlite3_stmt* statement, bool* in_use);

  Connection* connection_;
  sqlite3_stmt* statement_;
  bool* in_use_;
};

// One SQLite connection with its statement cache. Not thread-safe: a connection is used by
// one thread at a time through the Database pool.
class Connection {
 public:
  static Result<std::unique_ptr<Connection>> open(const std::filesystem::path& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Compiles (or takes from the cache) one statement; the SQL is always a constant of the
  // code base, values travel as bound parameters.
  Result<Statement> prepare(std::string_view sql);
  // Runs a script of constant statements (schema, pragmas) without parameters.
  Outcome exec(std::string_view sql);

  std::int64_t changes() const;
  // The WAL index SQLite shares between every connection to this file (storage/wal_index),
  // mapped by this connection; null when the file is not in WAL mode or the index is not
  // mapped yet. Valid while the connection is open.
  const volatile void* wal_index();
  // True between BEGIN and COMMIT or ROLLBACK.
  bool in_transaction() const;
  Status error_status(std::string_view context) const;

 private:
  explicit Connection(sqlite3* handle) : handle_(handle) {}

  struct CachedStatement {
    sqlite3_stmt* statement = nullptr;
    bool in_use = false;
  };
  // Looked up by the SQL text as given, without copying it into a key first.
  struct SqlHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view sql) const { return std::hash<std::string_view>{}(sql); }
  };
  sqlite3* handle_;
  std::unordered_map<std::string, CachedStatement, SqlHash, std::equal_to<>> cache_;
};

// The first column of every row of a query without parameters, as text.
Result<std::vector<std::string>> select_texts(Connection& connection, std::string_view sql);

// An open write transaction (BEGIN IMMEDIATE) on one connection. It rolls back in its
// destructor unless commit() succeeded, so neither an error returned early nor an exception
// thrown by the work can send the connection back to the pool still inside the transaction.
class WriteTransaction {
 public:
  static Result<WriteTransaction> begin(Connection& connection);
  WriteTransaction(WriteTransaction&& other) noexcept;
  WriteTransaction& operator=(WriteTransaction&&) = delete;
  WriteTransaction(const WriteTransaction&) = delete;
  ~WriteTransaction();

  Outcome commit();

 private:
  explicit WriteTransaction(Connection& connection) : connection_(&connection) {}
  Connection* connection_;  // null once committed or rolled back
};

// A pool of up to `connections` connections to one database file (WAL mode, so readers never
// wait for the writer). Writes take SQLite's write lock at BEGIN IMMEDIATE; busy waits are
// bounded. One connection is opened at once; the others only when that many requests work at
// the same time, since each holds its own copy of the schema and page cache for as long as the
// server runs, and a desktop server mostly idles.
class Database {
 public:
  static Result<std::unique_ptr<Database>> open(const std::filesystem::path& path,
                                                std::size_t connections);
  // SQLite's settings for the whole process; before any other use of SQLite. Page caches grow
  // page by page from nothing instead of starting with a block of twenty pages, which each
  // connection would otherwise hold from its first read for as long as the server runs.
  static void configure_process();

  template <typename F>
  auto read(F&& work) {
    Lease lease(*this);
    return work(*lease.connection);
  }

  // Runs `work` inside one transaction; commits when it returns a value, rolls back when it
  // returns an error or throws. `work` returns Result<T> or Outcome.
  template <typename F>
  auto write(F&& work) -> decltype(work(std::declval<Connection&>())) {
    Lease lease(*this);
    auto transaction = WriteTransaction::begin(*lease.connection);
    if (!transaction) return fail(transaction.error());
    auto result = work(*lease.connection);
    if (!result) return result;
    if (auto committed = transaction->commit(); !committed) return fail(committed.error());
    return result;
  }

  // The change generation of `tables` (storage/change_counters), read on a connection kept
  // for this one small read: answers kept in memory check it on the network thread, which
  // must never wait for a pool connection that a long request holds. The counters are read
  // again only after a commit of any connection, in this process or another, as the WAL
  // index header tells.
  Result<std::int64_t> generation(std::span<const std::string_view> tables);

  const std::filesystem::path& path() const { return path_; }

 private:
  class Lease {
   public:
    explicit Lease(Database& database);
    ~Lease();
    Connection* connection;

   private:
    Database& database_;
  };

  Database(std::filesystem::path path, std::size_t capacity,
           std::unique_ptr<Connection> first, std::unique_ptr<Connection> counters);
  // An idle connection, a newly opened one while fewer than capacity_ are open, or the next
  // one given back.
  Connection* take();

  std::filesystem::path path_;
  std::size_t capacity_;
  std::unique_ptr<Connection> counters_;
  std::mutex counters_mutex_;                 // guards counters_ and the four below
  const volatile void* wal_index_ = nullptr;  // of counters_, once mapped
  bool wal_index_looked_up_ = false;
  std::optional<WalIndexHeader> counters_header_;  // as it stood before counters_seen_ were read
  ChangeCounters counters_seen_;
  std::mutex mutex_;  // guards the three below
  std::vector<std::unique_ptr<Connection>> connections_;
  std::size_t opening_ = 0;  // connections being opened, outside the lock
  std::vector<Connection*> idle_;
  std::condition_variable available_;
};

}  // namespace korvane::server
