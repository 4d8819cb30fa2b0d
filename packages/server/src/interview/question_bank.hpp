#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interview/session_config.hpp"
#include "interview/session_record.hpp"

namespace korvane::server {

// The craft a role belongs to, read from its title: programming, design, art, audio,
// production, qa, community, or general when nothing matches.
std::string_view role_family(std::string_view role);

// Questions from the built-in bank for a session no model wrote questions for: an opening
// question first and a closing one last (from five questions up), and between them the types
// the brief includes in turn (behavioral, technical, studio-specific), each time the best fit
// for the role's craft, the level and the focus areas and technologies. `studio` fills the
// studio-specific questions (they are left out when it is empty); `seed` varies the pick
// among equally good questions from one session to the next. Every question is marked
// source "bank"; ids are q<n> counted from `first_number`. Never more than `count` and
// never a question twice; fewer only when the bank runs out.
std::vector<InterviewQuestion> bank_questions(const SessionBrief& brief, std::string_view studio,
                                              int count, std::size_t seed, int first_number = 1,
                                              const std::vector<std::string>& exclude = {});

}  // namespace korvane::server
