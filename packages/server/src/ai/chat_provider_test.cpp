#include "ai/chat_provider.hpp"

#include <gtest/gtest.h>

#include "ai/json_reply.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Plays back one outcome and remembers the POST it was given.
class RecordedFetcher : public HttpFetcher {
 public:
  explicit RecordedFetcher(FetchResult outcome) : outcome_(std::move(outcome)) {}
  FetchResult get(const std::string&, const FetchHeaders&, std::chrono::milliseconds) override {
    ADD_FAILURE() << "chat completions are POSTs";
    return outcome_;
  }
  FetchResult post_json(const std::string& url, const FetchHeaders& headers,
                        const std::string& body, std::chrono::milliseconds) override {
    url_ = url;
    headers_ = headers;
    body_ = json::parse(body);
    return outcome_;
  }
  FetchResult post(const std::string&, const FetchHeaders&, const std::string&,
                   const std::string&, std::chrono::milliseconds, std::size_t) override {
    ADD_FAILURE() << "chat completions are JSON";
    return outcome_;
  }
  std::string url_;
  FetchHeaders headers_;
  json body_;

 private:
  FetchResult outcome_;
};

const ChatRequest request{
    {{"system", "Be brief."}, {"user", "Hi"}, {"assistant", "Hello"}}, 0.5, 64};

TEST(ChatProviderTest, EachFamilyAsksInItsOwnShapeAndReadsItsReply) {
  static const struct {
    const char* provider;
    const char* url;
    const char* header;
    const char* answer;
  } cases[] = {
      {"openai", "https://api.example/v1/chat/completions", "Authorization",
       R"({"model":"m-1","choices":[{"message":{"content":"Hey"}}],"usage":{"prompt_tokens":7,"completion_tokens":2}})"},
      {"claude", "https://api.example/v1/messages", "x-api-key",
       R"({"model":"m-1","content":[{"type":"text","text":"He"},{"type":"text","text":"y"}],"usage":{"input_tokens":7,"output_tokens":2}})"},
      {"gemini", "https://api.example/v1/models/m-1:generateContent", "x-goog-api-key",
       R"({"modelVersion":"m-1","candidates":[{"content":{"parts":[{"text":"Hey"}]}}],"usageMetadata":{"promptTokenCount":7,"candidatesTokenCount":2}})"},
  };
  for (const auto& c : cases) {
    RecordedFetcher fetcher(FetchResponse{200, c.answer});
    const ProviderAccess access{c.provider, "https://api.example/v1", "secret-key", "m-1"};
    auto reply = complete_chat(access, request, fetcher, std::chrono::seconds(1));
    ASSERT_TRUE(reply) << c.provider << ": " << reply.error().message();
    EXPECT_EQ(reply->text, "Hey") << c.provider;
    EXPECT_EQ(reply->model, "m-1") << c.provider;
    EXPECT_EQ(reply->prompt_tokens, 7) << c.provider;
    EXPECT_EQ(reply->completion_tokens, 2) << c.provider;
    EXPECT_EQ(fetcher.url_, c.url);
    EXPECT_EQ(fetcher.headers_.at(0).first, c.header) << c.provider;
  }
}

TEST(ChatProviderTest, SystemPromptsAndRolesFollowEachApi) {
  const ProviderAccess access{"", "https://x", "k", "m"};
  const auto openai = json::parse(openai_chat_call(access, request, false).body);
  EXPECT_EQ(openai["messages"].size(), 3u);
  EXPECT_EQ(openai["max_tokens"], 64);
  const auto anthropic = json::parse(anthropic_chat_call(access, request, false).body);
  EXPECT_EQ(anthropic["system"], "Be brief.");
  EXPECT_EQ(anthropic["messages"].size(), 2u);
  const auto gemini = json::parse(gemini_chat_call(access, request, false).body);
  EXPECT_EQ(gemini["systemInstruction"]["parts"][0]["text"], "Be brief.");
  EXPECT_EQ(gemini["contents"][1]["role"], "model");
  EXPECT_EQ(gemini["generationConfig"]["maxOutputTokens"], 64);
  // A local endpoint without a key sends no credential at all.
  EXPECT_TRUE(
      openai_chat_call({"local", "http://localhost:11434/v1", "", "m"}, request, false).headers.empty());
}

TEST(ChatProviderTest, FailuresNameTheProviderAndNeverTheKey) {
  static const struct {
    FetchResult outcome;
    const char* message;
  } cases[] = {
      {std::unexpected(FetchError{FetchFailure::unreachable, "refused"}),
       "OpenAI could not be reached at https://api.example/v1"},
      {std::unexpected(FetchError{FetchFailure::timeout, "slow"}),
       "OpenAI did not answer within 1 s"},
      {FetchResponse{401, "{}"}, "OpenAI refused the credential (HTTP 401)"},
      {FetchResponse{429, R"({"error":{"message":"Rate limit for key sk-secret reached"}})"},
       "OpenAI answered HTTP 429: Rate limit for key [redacted] reached"},
      {FetchResponse{200, "<html>"}, "OpenAI did not answer with JSON"},
      {FetchResponse{200, R"({"choices":[]})"}, "OpenAI gave no usable reply"},
  };
  for (const auto& c : cases) {
    RecordedFetcher fetcher(c.outcome);
    auto reply = complete_chat({"openai", "https://api.example/v1", "sk-secret", "gpt-4o"}, request,
                               fetcher, std::chrono::seconds(1));
    ASSERT_FALSE(reply) << c.message;
    EXPECT_EQ(reply.error().code(), Status::Code::unavailable);
    EXPECT_TRUE(reply.error().message().starts_with(c.message)) << reply.error().message();
    EXPECT_EQ(reply.error().message().find("sk-secret"), std::string::npos);
  }
}

TEST(JsonReplyTest, FindsTheObjectInWhatModelsWrite) {
  static const struct {
    const char* reply;
    bool found;
  } cases[] = {
      {R"({"matches":[]})", true},
      {"Sure!\n```json\n{\"matches\":[]}\n```\nAnything else?", true},
      {"Scores: {\"matches\":[]} as asked", true},
      {"[1, 2]", false},
      {"no JSON here", false},
      {"} backwards {", false},
  };
  for (const auto& c : cases) {
    const auto object = json_object_in_reply(c.reply);
    EXPECT_EQ(object.has_value(), c.found) << c.reply;
    if (object) {
      EXPECT_TRUE(object->contains("matches")) << c.reply;
    }
  }
}

}  // namespace
}  // namespace korvane::server
