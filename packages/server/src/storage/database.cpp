#include "storage/database.hpp"

#include <sqlite3.h>

#include "core/log.hpp"
#include "storage/change_counters.hpp"

namespace korvane::server {

// A null in_use marks a private statement that this object must finalize; otherwise it points to
// the flag of the cache entry the statement was borrowed from.
Statement::Statement(Connection* connection, sqlite3_stmt* statement, bool* in_use)
    : connection_(connection), statement_(statement), in_use_(in_use) {}

// The source loses its statement, so its destructor cannot release the cache entry while the new
// owner still uses it.
Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), statement_(other.statement_), in_use_(other.in_use_) {
  other.statement_ = nullptr;
}

Statement::~Statement() {
  if (statement_ == nullptr) return;
  if (in_use_ == nullptr) {
    sqlite3_finalize(statement_);
    return;
  }
  // Reset ends the query's hold on the database, and clearing the bindings keeps this user's
  // values from reaching the next one, who would otherwise inherit any parameter left unbound.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  *in_use_ = false;
}

// Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may
// go away before step().
Statement& Statement::bind(int index, std::string_view text) {
  sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return *this;
}

Statement& Statement::bind(int index, std::int64_t number) {
  sqlite3_bind_int64(statement_, index, number);
  return *this;
}

Statement& Statement::bind(int index, double number) {
  sqlite3_bind_double(statement_, index, number);
  return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
  sqlite3_bind_null(statement_, index);
  return *this;
}

Statement& Statement::bind_blob(int index, const std::vector<std::uint8_t>& bytes) {
  sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  return *this;
}

// Copies the value with its SQLite type, without a detour through text. The source must be
// standing on a row; parameters count from 1 but columns from 0.
Statement& Statement::bind_column(int index, const Statement& source, int column) {
  sqlite3_bind_value(statement_, index, sqlite3_column_value(source.statement_, column));
  return *this;
}

// True means a row is ready to read and false means the query has ended. The error text is taken
// at once, since the next call on the connection may replace it.
Result<bool> Statement::step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return fail(connection_->error_status("query"));
}

Outcome Statement::run() {
  // Reset when done: binding a statement that has run to its end fails quietly in SQLite,
  // and the next run would repeat the old values.
  while (true) {
    auto row = step();
    if (!row || !*row) {
      sqlite3_reset(statement_);
      return row ? Outcome{} : fail(row.error());
    }
  }
}

int Statement::column_count() const {
  return sqlite3_column_count(statement_);
}

std::string Statement::column_name(int column) const {
  return sqlite3_column_name(statement_, column);
}

int Statement::column_type(int column) const {
  return sqlite3_column_type(statement_, column);
}

bool Statement::is_null(int column) const {
  return column_type(column) == SQLITE_NULL;
}

std::string Statement::text(int column) const {
  return std::string(text_view(column));
}

// The view points into SQLite's memory and holds only until the statement is stepped, reset or
// destroyed; text() makes a copy that lasts. Null reads as empty here, so use optional_text()
// where the difference matters.
std::string_view Statement::text_view(int column) const {
  const auto* data = sqlite3_column_text(statement_, column);
  if (data == nullptr) return {};
  return {reinterpret_cast<const char*>(data),
          static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double Statement::real(int column) const {
  return sqlite3_column_double(statement_, column);
}

// SQLite gives a null pointer for a zero-length blob as well as for null, so both come back as an
// empty vector.
std::vector<std::uint8_t> Statement::blob(int column) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
  if (data == nullptr) return {};
  return std::vector<std::uint8_t>(data, data + size);
}

Result<std::unique_ptr<Connection>> Connection::open(const std::filesystem::path& path) {
  sqlite3* handle = nullptr;
  // NOMUTEX turns off SQLite's own locking of the handle, so only one thread at a time may use a
  // connection. Leases ensure that for the pool and counters_mutex_ for the counters' connection.
  const int code =
      sqlite3_open_v2(path.c_str(), &handle,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Wrapped before the code is checked, because a failed open usually still returns a handle that
  // holds the message and has to be closed.
  std::unique_ptr<Connection> connection(new Connection(handle));
  if (code != SQLITE_OK) {
    return fail(connection->error_status("cannot open the database " + path.string()));
  }
  sqlite3_extended_result_codes(handle, 1);
  // FULL makes every commit durable even across a power cut, not only a killed process.
  // Memory-mapped reads spare a copy per page when a request reads the whole job catalogue.
  if (auto configured = connection->exec("PRAGMA busy_timeout = 10000; PRAGMA journal_mode = WAL; "
                                         "PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON; "
                                         "PRAGMA mmap_size = 268435456;");
      !configured) {
    return fail(configured.error());
  }
  return connection;
}

Connection::~Connection() {
  // Cached statements are finalized first, since SQLite keeps a handle alive until its last
  // statement is gone.
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.statement);
  sqlite3_close_v2(handle_);
}

// Reuses a compiled statement when the text matches exactly. No entry is dropped here, so changing
// values should be bound as parameters; pasted into the text, each would add another entry.
Result<Statement> Connection::prepare(std::string_view sql) {
  auto found = cache_.find(sql);
  if (found != cache_.end() && !found->second.in_use) {
    found->second.in_use = true;
    return Statement(this, found->second.statement, &found->second.in_use);
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(handle_, sql.data(), static_cast<int>(sql.size()),
                         SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
    return fail(error_status("prepare"));
  }
  // A statement already in use (a nested query with the same text) gets a private copy.
  if (found != cache_.end()) return Statement(this, statement, nullptr);
  // The Statement keeps a pointer to this flag, so cache_ must be a container whose elements stay
  // in place when others are added.
  auto [slot, inserted] = cache_.emplace(std::string(sql), CachedStatement{statement, true});
  return Statement(this, statement, &slot->second.in_use);
}

Outcome Connection::exec(std::string_view sql) {
  // sqlite3_exec needs a terminating zero, which a string_view does not promise.
  const std::string script(sql);
  char* message = nullptr;
  if (sqlite3_exec(handle_, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    return fail(Status::io_error("database: " + text));
  }
  return {};
}

// SQLite leaves autocommit mode at BEGIN and returns to it after COMMIT or ROLLBACK.
bool Connection::in_transaction() const {
  return sqlite3_get_autocommit(handle_) == 0;
}

const volatile void* Connection::wal_index() {
  auto mode = select_texts(*this, "PRAGMA journal_mode");
  if (!mode || mode->empty() || mode->front() != "wal") return nullptr;
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(handle_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr || file->pMethods->iVersion < 2 ||
      file->pMethods->xShmMap == nullptr) {
    return nullptr;
  }
  // The region size SQLite itself maps the index in; the header is at its start. Without
  // extending, this only hands back the mapping the connection already has.
  constexpr int wal_index_region_bytes = 32 * 1024;
  volatile void* region = nullptr;
  if (file->pMethods->xShmMap(file, 0, wal_index_region_bytes, 0, &region) != SQLITE_OK) {
    return nullptr;
  }
  return region;
}

// Counts the rows changed directly by the latest INSERT, UPDATE or DELETE; those changed by
// triggers, such as the change counters, are not included.
std::int64_t Connection::changes() const {
  return sqlite3_changes64(handle_);
}

Status Connection::error_status(std::string_view context) const {
  const int code = sqlite3_errcode(handle_);
  std::string message = std::string(context) + ": " + sqlite3_errmsg(handle_);
  // Extended codes keep the basic code in their low byte: a unique violation is 2067, and 2067 &
  // 0xFF is 19, SQLITE_CONSTRAINT. Every kind of constraint failure thus becomes a conflict.
  if ((code & 0xFF) == SQLITE_CONSTRAINT) return Status::conflict(message);
  return Status::io_error(message);
}

Result<std::vector<std::string>> select_texts(Connection& connection, std::string_view sql) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  std::vector<std::string> texts;
  while (true) {
    auto row = statement->step();
    if (!row) return fail(row.error());
    if (!*row) return texts;
    texts.push_back(statement->text(0));
  }
}

Result<WriteTransaction> WriteTransaction::begin(Connection& connection) {
  // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
  // not halfway through, when a read would have to be upgraded.
  if (auto begun = connection.exec("BEGIN IMMEDIATE"); !begun) return fail(begun.error());
  return WriteTransaction(connection);
}

WriteTransaction::WriteTransaction(WriteTransaction&& other) noexcept
    : connection_(other.connection_) {
  other.connection_ = nullptr;
}

WriteTransaction::~WriteTransaction() {
  // SQLite ends the transaction by itself after some errors, and a ROLLBACK would then fail, hence
  // the check.
  if (connection_ != nullptr && connection_->in_transaction()) {
    (void)connection_->exec("ROLLBACK");
  }
}

Outcome WriteTransaction::commit() {
  auto committed = connection_->exec("COMMIT");
  // A failed COMMIT can leave the transaction open; the destructor then rolls it back.
  if (committed) connection_ = nullptr;
  return committed;
}

Database::Lease::Lease(Database& database) : connection(database.take()), database_(database) {}

Connection* Database::take() {
  std::unique_lock lock(mutex_);
  if (idle_.empty() && connections_.size() + opening_ < capacity_) {
    ++opening_;
    lock.unlock();
    auto opened = Connection::open(path_);
    lock.lock();
    --opening_;
    if (opened) {
      connections_.push_back(std::move(*opened));
      return connections_.back().get();
    }
    // Out of file descriptors or memory, say: the connections already open serve instead.
    log_info("could not open another database connection: {}", opened.error().message());
  }
  available_.wait(lock, [&] { return !idle_.empty(); });
  Connection* connection = idle_.back();
  idle_.pop_back();
  return connection;
}

Database::Lease::~Lease() {
  // Work that ran BEGIN itself and then failed or threw must not hand its transaction on to
  // the next request that takes this connection.
  if (connection->in_transaction()) (void)connection->exec("ROLLBACK");
  {
    std::scoped_lock lock(database_.mutex_);
    database_.idle_.push_back(connection);
  }
  // Notifies after the lock is released, so the woken thread can take the mutex straight away.
  database_.available_.notify_one();
}

Database::Database(std::filesystem::path path, std::size_t capacity,
                   std::unique_ptr<Connection> first, std::unique_ptr<Connection> counters)
    : path_(std::move(path)), capacity_(capacity), counters_(std::move(counters)) {
  idle_.push_back(first.get());
  connections_.push_back(std::move(first));
}

void Database::configure_process() {
  sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
}

Result<std::unique_ptr<Database>> Database::open(const std::filesystem::path& path,
                                                 std::size_t connections) {
  // Opened now so that a file that cannot be opened stops the start.
  auto first = Connection::open(path);
  if (!first) return fail(first.error());
  auto counters = Connection::open(path);
  if (!counters) return fail(counters.error());
  return std::unique_ptr<Database>(new Database(path, std::max<std::size_t>(connections, 1),
                                                std::move(*first), std::move(*counters)));
}

Result<std::int64_t> Database::generation(std::span<const std::string_view> tables) {
  std::scoped_lock lock(counters_mutex_);
  // Taken before the counters are read: a commit after it makes the next call read them again.
  const auto header =
      wal_index_ != nullptr ? read_wal_index_header(wal_index_) : std::optional<WalIndexHeader>();
  if (!header || header != counters_header_) {
    auto counters = read_change_counters(*counters_);
    if (!counters) return fail(counters.error());
    counters_seen_ = std::move(*counters);
    counters_header_ = header;
    // Only now, after a read in WAL mode, has the connection mapped the index. Looked for once:
    // a file that is not in WAL mode reads the counters every time instead.
    if (!wal_index_looked_up_) {
      wal_index_ = counters_->wal_index();
      wal_index_looked_up_ = true;
    }
  }
  return sum_of_counters(counters_seen_, tables);
}

}  // namespace korvane::server
