#include "ai/structured_reply.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "ai/ai_service.hpp"
#include "settings/settings_service.hpp"
#include "storage/test_database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

const json question_shape = json::parse(R"({
  "type": "object", "required": ["questions"], "additionalProperties": false,
  "properties": {
    "questions": {"type": "array", "minItems": 1, "maxItems": 3, "items": {
      "type": "object", "required": ["question", "category"],
      "properties": {
        "question": {"type": "string", "minLength": 5, "maxLength": 40},
        "category": {"type": "string", "enum": ["experience", "skills"]},
        "weight": {"type": "integer", "minimum": 1, "maximum": 5},
        "score": {"type": ["number", "null"]}
      }}}}})");

// Answers chat completions from a script, one reply per request, and keeps the requests.
class ScriptedModel : public HttpFetcher {
 public:
  explicit ScriptedModel(std::deque<FetchResult> replies) : replies_(std::move(replies)) {}
  FetchResult get(const std::string&, const FetchHeaders&, std::chrono::milliseconds) override {
    return std::unexpected(FetchError{FetchFailure::error, "unexpected GET"});
  }
  FetchResult post_json(const std::string&, const FetchHeaders&, const std::string& body,
                        std::chrono::milliseconds) override {
    requests.push_back(json::parse(body));
    if (replies_.empty()) return std::unexpected(FetchError{FetchFailure::error, "no reply left"});
    auto next = std::move(replies_.front());
    replies_.pop_front();
    return next;
  }
  FetchResult post(const std::string&, const FetchHeaders&, const std::string&,
                   const std::string&, std::chrono::milliseconds, std::size_t) override {
    return std::unexpected(FetchError{FetchFailure::error, "unexpected form POST"});
  }
  std::vector<json> requests;

 private:
  std::deque<FetchResult> replies_;
};

FetchResult completion(const std::string& content) {
  return FetchResponse{
      200, json{{"model", "tiny"}, {"choices", {{{"message", {{"content", content}}}}}}}.dump()};
}

class CompleteStructuredTest : public ::testing::Test {
 protected:
  Result<StructuredReply> ask(std::deque<FetchResult> replies) {
    model = std::make_unique<ScriptedModel>(std::move(replies));
    auto box = SecretBox::open_key_file(database.folder() / "secret.key");
    settings = std::make_unique<SettingsService>(*database, std::move(*box), *model,
                                                 std::chrono::seconds(1));
    ai = std::make_unique<AiService>(*database, *settings, *model,
                                     AiTimeouts{.reply = std::chrono::seconds(1)});
    const ChatRequest request{{{"system", "You write interview questions."},
                               {"user", "Two questions for a gameplay programmer."}}};
    return complete_structured(*ai, "resume", request, question_shape);
  }

  testing::TestDatabase database;
  std::unique_ptr<ScriptedModel> model;
  std::unique_ptr<SettingsService> settings;
  std::unique_ptr<AiService> ai;
};

TEST_F(CompleteStructuredTest, AValidReplyIsTakenAtOnceAndTheSchemaTravelsInTheSystemPrompt) {
  auto reply = ask({completion(R"({"questions":[{"question":"Which engine?","category":"skills"}]})")});
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_EQ(reply->attempts, 1);
  EXPECT_EQ(reply->value["questions"][0]["category"], "skills");
  EXPECT_EQ(reply->reply.provider, "local");
  ASSERT_EQ(model->requests.size(), 1u);
  const std::string system = model->requests[0]["messages"][0]["content"];
  EXPECT_NE(system.find("You write interview questions."), std::string::npos);
  EXPECT_NE(system.find(R"("enum":["experience","skills"])"), std::string::npos);
}

TEST_F(CompleteStructuredTest, ABrokenReplyIsRepairedOnceWithTheReasonSent) {
  auto reply = ask({completion("Sure! Here are questions: Which engine do you use?"),
                    completion("```json\n{\"questions\":[{\"question\":\"Which engine?\","
                               "\"category\":\"skills\"}]}\n```")});
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_EQ(reply->attempts, 2);
  ASSERT_EQ(model->requests.size(), 2u);
  const auto& messages = model->requests[1]["messages"];
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[2]["role"], "assistant");
  EXPECT_EQ(messages[2]["content"], "Sure! Here are questions: Which engine do you use?");
  EXPECT_NE(messages[3]["content"].get<std::string>().find("the reply held no JSON object"),
            std::string::npos);
}

TEST_F(CompleteStructuredTest, TwoBadRepliesFailWithTheProblemAndNothingMadeUp) {
  auto reply = ask({completion(R"({"questions":[{"question":"Which engine?","category":"lore"}]})"),
                    completion(R"({"questions":[]})")});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code(), Status::Code::unavailable);
  EXPECT_NE(reply.error().message().find("questions must have at least 1 items"),
            std::string::npos);
  EXPECT_EQ(model->requests.size(), 2u);
}

TEST_F(CompleteStructuredTest, AnUnreachableProviderNamesWhatToConfigure) {
  auto reply = ask({std::unexpected(FetchError{FetchFailure::unreachable, "refused"})});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code(), Status::Code::unavailable);
  EXPECT_NE(reply.error().message().find("could not be reached"), std::string::npos);
  EXPECT_NE(reply.error().message().find("provider for Resume under Settings → AI providers"),
            std::string::npos);
}

}  // namespace
}  // namespace korvane::server
