#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace korvane::server {

// The header of SQLite's WAL index, the shared memory beside a database in WAL mode
// (sqlite.org/walformat.html, "The WAL-Index Header"). Every commit, by any connection in this
// process or another, rewrites it before the commit returns: the last frame, its checksum and
// a transaction counter. Two equal readings therefore mean nothing was committed between
// them, and a reading takes neither a lock nor a system call, where a read transaction
// (PRAGMA data_version) takes SQLite's file locks.
using WalIndexHeader = std::array<std::uint32_t, 12>;

// The header as it stands in `wal_index` (the start of the index's first region), or nothing
// while a commit is writing it. SQLite keeps two copies, written one after the other, and
// reads them the same way: copies that differ are caught mid-write.
std::optional<WalIndexHeader> read_wal_index_header(const volatile void* wal_index);

}  // namespace korvane::server
