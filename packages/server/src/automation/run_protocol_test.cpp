#include "automation/run_protocol.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

using nlohmann::json;

json base(const char* type) {
  return {{"protocolVersion", "1.0"},
          {"runId", "run_12345678"},
          {"sequence", 3},
          {"timestamp", "2025-01-01T00:00:00.000Z"},
          {"eventType", type}};
}

json with(json event, const json& extra) {
  event.update(extra);
  return event;
}

TEST(RunProtocolTest, ChecksEveryEventRule) {
  const auto progress = with(base("progress"), {{"action", "open"}, {"status", "running"}});
  const auto result = with(base("result"), {{"result", {{"success", true}}}});
  const auto error =
      with(base("error"),
           {{"error", {{"code", "NETWORK_ERROR"}, {"message", "down"}, {"source", "x"}}}});
  const struct {
    const char* name;
    json event;
    bool ok;
  } cases[] = {
      {"progress", progress, true},
      {"progress with steps", with(progress, {{"step", 2}, {"totalSteps", 3}, {"message", "m"}}),
       true},
      {"result", result, true},
      {"full result",
       with(base("result"), {{"result",
                              {{"success", false},
                               {"error", "no"},
                               {"screenshots", {"a.png"}},
                               {"artifacts", {{{"id", "1"}, {"kind", "log"}, {"path", "/tmp/l"}}}},
                               {"steps", {{{"action", "a"}, {"status", "skipped"}}}}}}}),
       true},
      {"error", error, true},
      {"wrong version", with(progress, {{"protocolVersion", "2.0"}}), false},
      {"short run id", with(progress, {{"runId", "run_1"}}), false},
      {"other run", with(progress, {{"runId", "run_87654321"}}), false},
      {"negative sequence", with(progress, {{"sequence", -1}}), false},
      {"fractional sequence", with(progress, {{"sequence", 1.5}}), false},
      {"no timestamp", with(progress, {{"timestamp", ""}}), false},
      {"unknown type", base("finished"), false},
      {"unknown status", with(progress, {{"status", "done"}}), false},
      {"blank action", with(progress, {{"action", ""}}), false},
      {"long action", with(progress, {{"action", std::string(201, 'a')}}), false},
      {"zero total steps", with(progress, {{"totalSteps", 0}}), false},
      {"result without success", with(base("result"), {{"result", json::object()}}), false},
      {"bad artifact kind",
       with(base("result"), {{"result",
                              {{"success", true},
                               {"artifacts", {{{"id", "1"}, {"kind", "zip"}, {"path", "p"}}}}}}}),
       false},
      {"unknown error code",
       with(error, {{"error", {{"code", "OOPS"}, {"message", "m"}, {"source", "s"}}}}), false},
      {"error without source",
       with(error, {{"error", {{"code", "NETWORK_ERROR"}, {"message", "m"}}}}), false},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_run_event(c.event.dump(), "run_12345678");
    EXPECT_EQ(parsed.has_value(), c.ok)
        << c.name << ": " << (parsed ? "" : parsed.error().message());
  }
  EXPECT_FALSE(parse_run_event("not json", "run_12345678").has_value());
}

TEST(RunProtocolTest, RequestsRoundTrip) {
  const RunRequest request{"run_abcdefgh", "scrape", {{"target", "studios"}}};
  const auto parsed = parse_run_request(request.to_line());
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->run_id, "run_abcdefgh");
  EXPECT_EQ(parsed->type, "scrape");
  EXPECT_EQ(parsed->input, request.input);
  EXPECT_FALSE(parse_run_request(R"({"protocolVersion":"1.0","runId":"short","type":"x"})"));
  EXPECT_FALSE(parse_run_request(R"({"protocolVersion":"1.0","runId":"run_abcdefgh"})"));
}

}  // namespace
}  // namespace korvane::server
