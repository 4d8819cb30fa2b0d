// The chat adapters against fake providers on loopback that speak each family's protocol:
// plain and streamed replies, errors, time-outs, malformed and broken streams, and a cancel.
#include <gtest/gtest.h>

#include <thread>

#include "ai/chat_provider.hpp"
#include "core/cancel_signal.hpp"
#include "support/fake_provider.hpp"

namespace korvane::server {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::FakeProvider;
using testing::FixtureAnswer;
using testing::FixtureRequest;

struct Family {
  const char* provider;
  std::vector<std::string> (*stream)(const std::vector<std::string>&, bool);
  const char* plain_answer;
  const char* stream_path;
  const char* error_body;
};

const Family families[] = {
    {"local", testing::openai_stream,
     R"({"model":"fake-model","choices":[{"message":{"content":"Hello there"}}],"usage":{"prompt_tokens":11,"completion_tokens":5}})",
     "/v1/chat/completions", R"({"error":{"message":"model 'm' not found"}})"},
    {"claude", testing::anthropic_stream,
     R"({"model":"fake-claude","content":[{"type":"text","text":"Hello there"}],"usage":{"input_tokens":11,"output_tokens":5}})",
     "/v1/messages", R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"},
    {"gemini", testing::gemini_stream,
     R"({"modelVersion":"fake-gemini","candidates":[{"content":{"parts":[{"text":"Hello there"}]},"finishReason":"STOP"}],"usageMetadata":{"promptTokenCount":11,"candidatesTokenCount":5}})",
     "/v1/models/m:streamGenerateContent?alt=sse", R"({"error":{"code":429,"message":"Quota exceeded"}})"},
};

const ChatRequest request{{{"system", "Be brief."}, {"user", "Hi"}}, 0.2, 64};

const StreamLimits quick{.connect = 1s, .first_byte = 400ms, .idle = 400ms, .total = 5s};

ProviderAccess access_to(const Family& family, const FakeProvider& fake) {
  return {family.provider, fake.base_url(), "secret-key", "m"};
}

// Streams and collects what reached the sink.
struct Streamed {
  Result<ChatReply> reply;
  std::vector<std::string> pieces;
};

Streamed stream_from(const ProviderAccess& access, const StreamLimits& limits = quick) {
  CancelSignal cancel;
  std::vector<std::string> pieces;
  auto reply = stream_chat(access, request, limits, cancel,
                           [&](std::string_view text) { pieces.emplace_back(text); });
  return {std::move(reply), std::move(pieces)};
}

TEST(ChatStreamTest, PlainRepliesComeBackWhole) {
  for (const auto& family : families) {
    FakeProvider fake(200, family.plain_answer);
    CurlFetcher fetcher;
    auto reply = complete_chat(access_to(family, fake), request, fetcher, 2s);
    ASSERT_TRUE(reply) << family.provider << ": " << reply.error().message();
    EXPECT_EQ(reply->text, "Hello there") << family.provider;
    EXPECT_EQ(reply->prompt_tokens, 11) << family.provider;
    EXPECT_EQ(reply->completion_tokens, 5) << family.provider;
  }
}

TEST(ChatStreamTest, StreamedRepliesArriveInPiecesAndInOrder) {
  for (const auto& family : families) {
    FakeProvider fake([&](const FixtureRequest&) {
      return testing::event_stream(family.stream({"Hel", "lo ", "there"}, true), 5ms);
    });
    auto streamed = stream_from(access_to(family, fake));
    ASSERT_TRUE(streamed.reply) << family.provider << ": " << streamed.reply.error().message();
    EXPECT_EQ(streamed.pieces, (std::vector<std::string>{"Hel", "lo ", "there"}))
        << family.provider;
    EXPECT_EQ(streamed.reply->text, "Hello there") << family.provider;
    EXPECT_EQ(streamed.reply->provider, family.provider);
    EXPECT_EQ(streamed.reply->prompt_tokens, 11) << family.provider;
    EXPECT_EQ(streamed.reply->completion_tokens, 5) << family.provider;

    const auto sent = fake.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, family.stream_path) << family.provider;
    const auto body = json::parse(sent[0].body);
    if (std::string(family.provider) != "gemini") {
      EXPECT_EQ(body["stream"], true);
    }
  }
}

TEST(ChatStreamTest, ProviderErrorsNameTheProviderAndItsReason) {
  for (const auto& family : families) {
    // As an HTTP error before the stream starts…
    FakeProvider refusing(503, family.error_body);
    auto before = stream_from(access_to(family, refusing));
    ASSERT_FALSE(before.reply) << family.provider;
    EXPECT_NE(before.reply.error().message().find("HTTP 503"), std::string::npos)
        << before.reply.error().message();
    EXPECT_NE(before.reply.error().message().find(error_message_of(json::parse(family.error_body))),
              std::string::npos)
        << before.reply.error().message();

    // …and as an error event in the middle of it.
    FakeProvider failing([&](const FixtureRequest&) {
      auto events = family.stream({"Hel"}, false);
      events.push_back("data: " + std::string(family.error_body) + "\n\n");
      return testing::event_stream(events);
    });
    auto midway = stream_from(access_to(family, failing));
    ASSERT_FALSE(midway.reply) << family.provider;
    EXPECT_NE(midway.reply.error().message().find("reported an error"), std::string::npos)
        << midway.reply.error().message();
    EXPECT_EQ(midway.pieces, std::vector<std::string>{"Hel"});
  }
}

TEST(ChatStreamTest, ACredentialEchoedInAnErrorIsRedacted) {
  FakeProvider echoing(400, R"({"error":{"message":"bad key secret-key given"}})");
  auto streamed = stream_from(access_to(families[0], echoing));
  ASSERT_FALSE(streamed.reply);
  EXPECT_EQ(streamed.reply.error().message().find("secret-key"), std::string::npos);
  EXPECT_NE(streamed.reply.error().message().find("[redacted]"), std::string::npos);
}

TEST(ChatStreamTest, SilenceBeforeTheFirstTokenAndBetweenTokensTimesOut) {
  for (const auto& family : families) {
    FakeProvider loading([&](const FixtureRequest&) {
      auto answer = testing::event_stream(family.stream({"late"}, true));
      answer.delay = 3s;
      return answer;
    });
    auto never = stream_from(access_to(family, loading));
    ASSERT_FALSE(never.reply) << family.provider;
    EXPECT_NE(never.reply.error().message().find("no answer began within 0.4 s"), std::string::npos)
        << never.reply.error().message();

    FakeProvider stalling([&](const FixtureRequest&) {
      return testing::event_stream(family.stream({"a", "b"}, true), 800ms);
    });
    // A long first-token allowance does not stretch the gap allowed once text flows.
    StreamLimits patient = quick;
    patient.first_byte = 3s;
    auto stalled = stream_from(access_to(family, stalling), patient);
    ASSERT_FALSE(stalled.reply) << family.provider;
    EXPECT_NE(stalled.reply.error().message().find("timed out"), std::string::npos)
        << stalled.reply.error().message();
  }
}

TEST(ChatStreamTest, AFirstTokenAllowanceLetsASlowStartingModelAnswer) {
  FakeProvider loading([&](const FixtureRequest&) {
    auto answer = testing::event_stream(testing::openai_stream({"ready"}, true));
    answer.delay = 700ms;
    return answer;
  });
  StreamLimits patient = quick;
  patient.first_byte = 3s;
  auto streamed = stream_from(access_to(families[0], loading), patient);
  ASSERT_TRUE(streamed.reply) << streamed.reply.error().message();
  EXPECT_EQ(streamed.reply->text, "ready");
}

TEST(ChatStreamTest, MalformedOrBrokenStreamsFail) {
  for (const auto& family : families) {
    auto started = family.stream({"a"}, false);
    const auto with = [&](std::string event) {
      auto events = started;
      events.push_back(std::move(event));
      return events;
    };
    const struct {
      const char* name;
      std::vector<std::string> events;
      bool cut;
      const char* expected;
    } cases[] = {
        {"not json", with("data: {oops\n\n"), false, "malformed stream"},
        {"not an object", with("data: [1,2]\n\n"), false, "malformed stream"},
        {"not the family's shape", with("data: {\"id\":\"x\"}\n\n"), false, "malformed stream"},
        {"ends without finishing", family.stream({"half"}, false), false, "stopped in the middle"},
        {"connection dropped", family.stream({"half"}, false), true, "stopped in the middle"},
        {"finished without text", family.stream({}, true), false, "empty reply"},
    };
    for (const auto& c : cases) {
      FakeProvider fake([&](const FixtureRequest&) {
        auto answer = testing::event_stream(c.events);
        answer.cut = c.cut;
        return answer;
      });
      auto streamed = stream_from(access_to(family, fake));
      ASSERT_FALSE(streamed.reply) << family.provider << ", " << c.name;
      EXPECT_NE(streamed.reply.error().message().find(c.expected), std::string::npos)
          << family.provider << ", " << c.name << ": " << streamed.reply.error().message();
    }
  }
}

TEST(ChatStreamTest, CancellingEndsTheProviderRequest) {
  FakeProvider slow([&](const FixtureRequest&) {
    return testing::event_stream(testing::openai_stream({"a", "b", "c", "d", "e", "f"}, true),
                                 300ms);
  });
  CancelSignal cancel;
  std::vector<std::string> pieces;
  StreamLimits patient = quick;
  patient.idle = 5s;
  auto reply = stream_chat(access_to(families[0], slow), request, patient, cancel,
                           [&](std::string_view text) {
                             pieces.emplace_back(text);
                             cancel.cancel();
                           });
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code(), Status::Code::conflict);
  EXPECT_EQ(pieces, std::vector<std::string>{"a"});
  // The fake notices the hang-up at its next piece.
  for (int i = 0; i < 100 && slow.abandoned_streams() == 0; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(slow.abandoned_streams(), 1);
}

}  // namespace
}  // namespace korvane::server
