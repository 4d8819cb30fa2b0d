#pragma once

#include "run_context.hpp"

namespace korvane::runner {

// A scrape run: the studio directory (each studio's web site read for its profile) or one
// gaming job portal (its feed, the JSON-LD job postings of its pages, or its extraction
// rules; a list built by scripts is loaded in the browser first). The result carries what was
// found; the server stores it.
int run_scrape(RunContext& run);

}  // namespace korvane::runner
