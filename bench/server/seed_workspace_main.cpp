// korvane-seed-workspace <data dir> <job count>: a workspace for load tests (bench/run).
#include <cstdio>
#include <string>

#include "workspace_seed.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: korvane-seed-workspace <data dir> <job count>\n", stderr);
    return 2;
  }
  const auto seeded = korvane::server::bench::seed_workspace(argv[1], std::stoi(argv[2]));
  if (!seeded) {
    std::fprintf(stderr, "korvane-seed-workspace: %s\n", seeded.error().message().c_str());
    return 1;
  }
  return 0;
}
