#pragma once

#include "run_context.hpp"

namespace korvane::runner {

// An e-mail run: the server drafts the reply with the AI (service "email.draft"), then, when
// asked to, the runner delivers it over SMTP with the transport in the run's context.
int run_email(RunContext& run);

}  // namespace korvane::runner
