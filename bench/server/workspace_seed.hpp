#pragma once

#include <filesystem>

#include "core/status.hpp"

namespace korvane::server::bench {

// Creates (or fills) a workspace database in `data_dir` with `jobs` job postings spread over
// a few hundred studios, plus a profile, resumes and letters, so searches and statistics
// work on realistic volumes. Deterministic: the same arguments give the same workspace.
Outcome seed_workspace(const std::filesystem::path& data_dir, int jobs);

}  // namespace korvane::server::bench
