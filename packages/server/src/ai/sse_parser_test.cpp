#include "ai/sse_parser.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace korvane::server {
namespace {

std::vector<SseEvent> parse_in_pieces(std::string_view stream, std::size_t piece) {
  SseParser parser;
  std::vector<SseEvent> events;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    parser.feed(stream.substr(at, piece), [&](const SseEvent& event) {
      events.push_back(event);
      return true;
    });
  }
  return events;
}

TEST(SseParserTest, EventsComeOutWholeHoweverTheBytesAreSplit) {
  const std::string stream =
      ": keep-alive\r\n\r\n"
      "event: message_start\r\ndata: {\"a\":1}\r\n\r\n"
      "data: first line\ndata:second line\n\n"
      "id: 7\nretry: 10\ndata: [DONE]\r\r";
  for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
    const auto events = parse_in_pieces(stream, piece);
    ASSERT_EQ(events.size(), 3u) << "pieces of " << piece;
    EXPECT_EQ(events[0].event, "message_start");
    EXPECT_EQ(events[0].data, "{\"a\":1}");
    EXPECT_EQ(events[1].event, "");
    EXPECT_EQ(events[1].data, "first line\nsecond line");
    EXPECT_EQ(events[2].data, "[DONE]");
  }
}

TEST(SseParserTest, AnUnfinishedEventIsHeldNotDelivered) {
  SseParser parser;
  int delivered = 0;
  const auto count = [&](const SseEvent&) { return ++delivered, true; };
  EXPECT_EQ(parser.feed("data: {\"half\":", count), SseParser::Feed::more);
  EXPECT_EQ(delivered, 0);
  EXPECT_TRUE(parser.holds_partial_event());
  parser.feed("1}\n\n", count);
  EXPECT_EQ(delivered, 1);
  EXPECT_FALSE(parser.holds_partial_event());
}

TEST(SseParserTest, StopsWhenTheReaderSaysSoOrALineNeverEnds) {
  SseParser stopping;
  int delivered = 0;
  EXPECT_EQ(stopping.feed("data: 1\n\ndata: 2\n\n",
                          [&](const SseEvent&) { return ++delivered, false; }),
            SseParser::Feed::stopped);
  EXPECT_EQ(delivered, 1);

  SseParser flooded;
  const std::string endless(SseParser::max_line + 1, 'x');
  EXPECT_EQ(flooded.feed(endless, [](const SseEvent&) { return true; }),
            SseParser::Feed::line_too_long);
}

}  // namespace
}  // namespace korvane::server
