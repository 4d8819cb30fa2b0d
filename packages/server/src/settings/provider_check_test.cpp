#include "settings/provider_check.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

using nlohmann::json;

// Plays back one outcome and remembers what was asked.
class RecordedFetcher : public HttpFetcher {
 public:
  explicit RecordedFetcher(std::expected<FetchResponse, FetchError> outcome)
      : outcome_(std::move(outcome)) {}
  FetchResult get(const std::string& url, const FetchHeaders& headers,
                  std::chrono::milliseconds) override {
    url_ = url;
    headers_ = headers;
    return outcome_;
  }
  FetchResult post_json(const std::string&, const FetchHeaders&, const std::string&,
                        std::chrono::milliseconds) override {
    ADD_FAILURE() << "the provider check only reads model lists";
    return outcome_;
  }
  FetchResult post(const std::string&, const FetchHeaders&, const std::string&,
                   const std::string&, std::chrono::milliseconds, std::size_t) override {
    ADD_FAILURE() << "the provider check only reads model lists";
    return outcome_;
  }
  std::string url_;
  std::vector<std::pair<std::string, std::string>> headers_;

 private:
  std::expected<FetchResponse, FetchError> outcome_;
};

TEST(ProviderCheckTest, ParsesEveryModelListShape) {
  static const struct {
    const char* body;
    std::vector<std::string> models;
  } cases[] = {
      {R"({"data":[{"id":"gpt-4o"},{"id":"gpt-4o-mini"},{"id":"gpt-4o"}]})",
       {"gpt-4o", "gpt-4o-mini"}},
      {R"({"models":[{"name":"models/gemini-1.5-pro"},{"name":"models/gemini-1.5-flash"}]})",
       {"gemini-1.5-pro", "gemini-1.5-flash"}},
      {R"({"models":[{"name":"llama3.2:latest"}]})", {"llama3.2:latest"}},
      {R"({"data":[{"id":""},{"name":"x"},3,{"id":7}]})", {}},
      {R"({"data":{}})", {}},
      {R"([])", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_model_list(json::parse(c.body)), c.models) << c.body;
  }
}

TEST(ProviderCheckTest, CloudChecksSendTheKeyOnlyInHeaders) {
  static const struct {
    const char* provider;
    const char* url_part;
    const char* header;
  } cases[] = {
      {"openai", "api.openai.com/v1/models", "Authorization"},
      {"claude", "api.anthropic.com/v1/models", "x-api-key"},
      {"gemini", "generativelanguage.googleapis.com", "x-goog-api-key"},
      {"huggingface", "huggingface.co/v1/models", "Authorization"},
  };
  const std::string secret = "secret-key-value-123";
  for (const auto& c : cases) {
    RecordedFetcher fetcher(FetchResponse{401, R"({"error":"bad key"})"});
    const auto result =
        check_provider({c.provider, secret, std::nullopt}, fetcher, std::chrono::seconds(1));
    EXPECT_NE(fetcher.url_.find(c.url_part), std::string::npos) << c.provider;
    EXPECT_EQ(fetcher.url_.find(secret), std::string::npos) << c.provider;
    bool sent = false;
    for (const auto& [name, value] : fetcher.headers_) {
      sent |= name == c.header && value.find(secret) != std::string::npos;
    }
    EXPECT_TRUE(sent) << c.provider;
    EXPECT_EQ(result.code, "error") << c.provider;
    EXPECT_EQ(result.message.find(secret), std::string::npos) << c.provider;
    EXPECT_EQ(result.answer().dump().find(secret), std::string::npos) << c.provider;
  }
}

TEST(ProviderCheckTest, MapsTransportFailures) {
  static const struct {
    FetchFailure failure;
    const char* code;
  } cases[] = {
      {FetchFailure::timeout, "timeout"},
      {FetchFailure::unreachable, "unreachable"},
      {FetchFailure::error, "error"},
  };
  for (const auto& c : cases) {
    RecordedFetcher fetcher(std::unexpected(FetchError{c.failure, "x"}));
    const auto result =
        check_provider({"local", "", std::nullopt}, fetcher, std::chrono::seconds(1));
    EXPECT_EQ(result.code, c.code);
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(fetcher.url_, "http://localhost:11434/v1/models");
  }
}

TEST(ProviderCheckTest, NonListAnswersAreErrors) {
  RecordedFetcher fetcher(FetchResponse{200, "<html>hello</html>"});
  EXPECT_EQ(check_provider({"local", "", std::nullopt}, fetcher, std::chrono::seconds(1)).code,
            "error");
}

}  // namespace
}  // namespace korvane::server
