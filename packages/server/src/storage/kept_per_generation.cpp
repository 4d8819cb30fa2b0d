#include "storage/kept_per_generation.hpp"

namespace korvane::server {

ReadSnapshot::~ReadSnapshot() {
  if (open_) (void)connection_.exec("COMMIT");
}

Outcome ReadSnapshot::begin() {
  auto begun = connection_.exec("BEGIN");
  open_ = begun.has_value();
  return begun;
}

}  // namespace korvane::server
