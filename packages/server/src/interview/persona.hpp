#pragma once

#include <cstddef>
#include <string_view>

#include "interview/session_config.hpp"
#include "interview/session_record.hpp"

namespace korvane::server {

// The interviewer of a session no model described: a lead of the role's craft at the studio
// (the target job's company, else "the studio"), speaking in the session's conversation
// style. `seed` picks the name.
InterviewerPersona default_persona(const SessionBrief& brief, std::string_view studio,
                                   std::size_t seed);

}  // namespace korvane::server
