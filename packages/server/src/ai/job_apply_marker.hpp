#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace korvane::server {

// The marker a reply carries when the assistant proposes to apply to a job for the user: a
// flat JSON object whose first key is "action" with the value "job_apply"
// ({"action":"job_apply","jobUrl":…,"resumeId":…}, optionally coverLetterId and jobId),
// anywhere in the text. The client starts an automated application on the first one it finds,
// so each marker passes a check before it goes out; one that fails it (a made-up resume, a
// copy of the user's own words) is taken out of the reply.
//
// Works on streamed text: text that cannot start a marker passes at once; from a '{' that may
// start one, text is held back until the marker is complete (and checked) or proves not to be
// one. Held text is at most max_held bytes.
class JobApplyMarkerFilter {
 public:
  // Whether a complete marker may go out: `marker` is its text, `fields` its parsed JSON (not an
  // object when it does not parse).
  using Check = std::function<bool(std::string_view marker, const nlohmann::json& fields)>;

  explicit JobApplyMarkerFilter(Check check) : check_(std::move(check)) {}

  // The text that may go out now, in order.
  std::string push(std::string_view text);
  // The rest at the end of the reply.
  std::string finish();

  static constexpr std::size_t max_held = 4096;

 private:
  std::string drain(bool at_end);

  Check check_;
  std::string held_;
};

enum class MarkerMatch { no, partial, complete };

// How `text`, which starts at a '{', stands against the marker pattern
// \{"action"\s*:\s*"job_apply"[^{}]*\} — with `length` set to the marker's length when complete.
MarkerMatch match_marker(std::string_view text, std::size_t& length);

}  // namespace korvane::server
