#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/clock.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Connection;

// What is known about the posting of a job-apply request before the browser opens it.
struct PostingFacts {
  std::optional<std::string> job_id;  // the catalogue job, by id or by its URL
  std::string company;                // empty when unknown yet
  std::string host;                   // of the posting URL
};

Result<PostingFacts> posting_facts(Connection& connection, const nlohmann::json& input);

// The safeguards every application passes, when it is requested and again when it starts:
// the resume (and cover letter) exist; the company or site is not on the do-not-apply list;
// fewer than the daily cap were started today (this computer's day), runs that failed not
// counted; and the posting was not applied to, nor is being applied to by another run.
// `conflict` names the safeguard that refused. `self` is the run being checked, if recorded.
Outcome check_job_apply(Connection& connection, const nlohmann::json& input, SystemTime now,
                        const std::string& self = {});

// The resume the server applies with when none is chosen: the default resume, else the one
// changed last; nothing without resumes.
Result<std::optional<std::string>> verify_resume_id(Connection& connection);

// The posting URL compared between runs: scheme and host in lower case, no fragment, no
// trailing slash.
std::string posting_key(std::string_view url);

}  // namespace korvane::server
