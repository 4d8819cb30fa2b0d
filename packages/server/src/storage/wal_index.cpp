#include "storage/wal_index.hpp"

#include <atomic>
#include <cstddef>

namespace korvane::server {
namespace {

WalIndexHeader read_copy(const volatile std::uint32_t* words) {
  WalIndexHeader copy{};
  for (std::size_t i = 0; i < copy.size(); ++i) copy[i] = words[i];
  return copy;
}

}  // namespace

std::optional<WalIndexHeader> read_wal_index_header(const volatile void* wal_index) {
  const auto* words = static_cast<const volatile std::uint32_t*>(wal_index);
  // A writer fills the second copy, then the first; read in the opposite order, a reading
  // that races a commit sees them differ.
  const auto first = read_copy(words);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const auto second = read_copy(words + std::tuple_size_v<WalIndexHeader>);
  if (first != second) return std::nullopt;
  return first;
}

}  // namespace korvane::server
