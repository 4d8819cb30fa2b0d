#include "ai/job_apply_marker.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

constexpr std::string_view good =
    R"({"action":"job_apply","jobUrl":"https://jobs.example/1","resumeId":"resume-1"})";
constexpr std::string_view made_up =
    R"({"action": "job_apply", "jobUrl":"https://jobs.example/1","resumeId":"ghost"})";

// Accepts markers naming resume-1 only.
bool accept(std::string_view, const nlohmann::json& fields) {
  return fields.is_object() && fields.value("resumeId", "") == "resume-1";
}

std::string join(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (const auto part : parts) joined.append(part);
  return joined;
}

// Feeds the reply in pieces of every size, as a stream may cut it.
void expect_filtered(std::string_view reply, std::string_view expected) {
  for (std::size_t piece = 1; piece <= reply.size(); ++piece) {
    JobApplyMarkerFilter filter(accept);
    std::string out;
    for (std::size_t at = 0; at < reply.size(); at += piece) out += filter.push(reply.substr(at, piece));
    out += filter.finish();
    ASSERT_EQ(out, expected) << "reply: " << reply << "\npieces of " << piece;
  }
}

TEST(JobApplyMarkerTest, KeepsCheckedMarkersAndTakesOutTheOthers) {
  constexpr std::string_view intro = "Sure, starting it now.\n";
  static const struct {
    std::string reply;
    std::string expected;
  } cases[] = {
      {"No braces at all.", "No braces at all."},
      {join({intro, good}), join({intro, good})},
      {join({intro, made_up}), std::string(intro)},
      {"Use {name} in the {letter}.", "Use {name} in the {letter}."},
      {R"(Nested {"action":"job_apply","extra":{"a":1}} stays text.)",
       R"(Nested {"action":"job_apply","extra":{"a":1}} stays text.)"},
      {R"({"action":"job_search","q":1} is another action.)",
       R"({"action":"job_search","q":1} is another action.)"},
      {join({made_up, " then ", good}), join({" then ", good})},
      {R"(Cut short {"action":"job_apply","jobUrl":"https://x)",
       R"(Cut short {"action":"job_apply","jobUrl":"https://x)"},
      {R"({"action":"job_apply",broken json})", ""},
  };
  for (const auto& c : cases) expect_filtered(c.reply, c.expected);
}

TEST(JobApplyMarkerTest, HeldTextIsReleasedOnceItCannotBeAMarker) {
  JobApplyMarkerFilter filter(accept);
  EXPECT_EQ(filter.push("Look: {\"act"), "Look: ");
  EXPECT_EQ(filter.push("ion\":\"job_"), "");
  EXPECT_EQ(filter.push("search\"}"), "{\"action\":\"job_search\"}");

  JobApplyMarkerFilter endless(accept);
  const std::string open = R"({"action":"job_apply","notes":")" +
                           std::string(JobApplyMarkerFilter::max_held, 'x');
  EXPECT_EQ(endless.push(open), open);
}

}  // namespace
}  // namespace korvane::server
