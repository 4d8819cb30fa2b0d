#pragma once

#include "run_context.hpp"

namespace korvane::runner {

// A job_apply run in Chromium: the posting, its hand-off to the applicant-tracking form, the
// fields filled from the applicant's facts (the AI, through the server, only for questions the
// facts do not answer — never guessing), the resume and cover letter attached, a screenshot
// at every step, and then either a stop for review before the final submit (the default) or
// the submit itself when the run's context allows it.
int run_job_apply(RunContext& run);

}  // namespace korvane::runner
