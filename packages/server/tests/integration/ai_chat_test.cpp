// The assistant over HTTP and over the chat socket, against a fake OpenAI-compatible model on
// loopback: replies, stored conversations, the job-apply marker, usage, model lists and the
// automation action.
#include <set>
#include <thread>

#include "support/fake_provider.hpp"
#include "support/server_fixture.hpp"
#include "support/websocket_client.hpp"

namespace korvane::server::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A model that answers every chat with `pieces` (streamed when asked to stream) and remembers
// what it was sent.
FixtureAnswer chat_model(const FixtureRequest& request, const std::vector<std::string>& pieces,
                         std::chrono::milliseconds piece_delay = 0ms) {
  if (request.path() == "/v1/models") {
    return {.body = R"({"data":[{"id":"llama3.2:1b"},{"id":"qwen2.5:0.5b"}]})"};
  }
  const auto body = json::parse(request.body, nullptr, false);
  if (body.value("stream", false)) return event_stream(openai_stream(pieces), piece_delay);
  std::string text;
  for (const auto& piece : pieces) text += piece;
  return {.body = json{{"model", body.value("model", "")},
                       {"choices", {{{"message", {{"role", "assistant"}, {"content", text}}}}}},
                       {"usage", {{"prompt_tokens", 40}, {"completion_tokens", 9}}}}
                      .dump()};
}

class ChatTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
    exec_sql(R"sql(
      INSERT INTO resumes (id, name, data, created_at, updated_at)
        VALUES ('resume-1', 'Gameplay resume', '{}', 'd', 'd');
      INSERT INTO jobs (id, title, company, location, url, posted_date, created_at, updated_at)
        VALUES ('job-1', 'Gameplay Programmer', 'Riot Games', 'Los Angeles',
                'https://jobs.example/riot/1', '2030-01-02', 'd', 'd');
    )sql");
  }
  void use_model(const FakeProvider& model) {
    ASSERT_EQ(send_as(key, "PUT", "/api/settings/api-keys",
                      {{"localModelEndpoint", model.base_url()}, {"localModelName", "llama3.2:1b"}})
                  .status,
              200);
  }
  HttpResult chat(const json& body) { return send_as(key, "POST", "/api/ai/chat", body); }
  std::string ticket() {
    return send("POST", "/api/auth/ws-ticket", "", bearer(key)).json()["ticket"].get<std::string>();
  }
  // Opens the chat socket, sends one request frame and collects frames until the server closes.
  std::vector<json> stream(const json& request) {
    WebSocketClient client;
    EXPECT_EQ(client.connect(server->port(), "/api/ws/chat?ticket=" + ticket()), 101);
    EXPECT_TRUE(client.send_text(request.dump()));
    std::vector<json> frames;
    while (auto frame = client.receive_text(10'000)) frames.push_back(json::parse(*frame));
    return frames;
  }
  std::string key;
};

TEST_F(ChatTest, HttpChatAnswersStoresAndRemembersTheConversation) {
  FakeProvider model([](const FixtureRequest& request) {
    return chat_model(request, {"Lead with your ", "Unreal work."});
  });
  use_model(model);
  const auto first = chat({{"message", "  How do I stand out?  "},
                           {"sessionId", "4b0d3c1e-8d7f-4a53-9a9b-0f1d2e3c4b5a"},
                           {"context",
                            {{"source", "chat-page"},
                             {"domain", "job_search"},
                             {"route", {{"path", "/jobs/job-1"}}},
                             {"entity", {{"type", "job"}, {"id", "job-1"}}}}}});
  ASSERT_EQ(first.status, 200) << first.body;
  const auto answer = first.json();
  EXPECT_EQ(answer["message"], "Lead with your Unreal work.");
  EXPECT_EQ(answer["sessionId"], "4b0d3c1e-8d7f-4a53-9a9b-0f1d2e3c4b5a");
  EXPECT_EQ(answer["provider"], "local");
  EXPECT_EQ(answer["model"], "llama3.2:1b");
  EXPECT_FALSE(answer["id"].get<std::string>().empty());
  EXPECT_FALSE(answer["timestamp"].get<std::string>().empty());

  // The model saw who it is, the workspace's resumes and the job in focus from the records.
  const auto sent = json::parse(model.requests().back().body);
  const std::string system = sent["messages"][0]["content"];
  EXPECT_NE(system.find("Kor"), std::string::npos);
  EXPECT_NE(system.find("Gameplay resume (id resume-1)"), std::string::npos);
  EXPECT_NE(system.find("https://jobs.example/riot/1"), std::string::npos);
  EXPECT_EQ(sent["messages"].back()["content"], "How do I stand out?");

  // After a restart the conversation is still there and goes with the next message.
  server->stop();
  start_server();
  ASSERT_EQ(chat({{"message", "And then?"}, {"sessionId", answer["sessionId"]}}).status, 200);
  const auto history = json::parse(model.requests().back().body)["messages"];
  ASSERT_EQ(history.size(), 4u);
  EXPECT_EQ(history[1]["content"], "How do I stand out?");
  EXPECT_EQ(history[2]["content"], "Lead with your Unreal work.");

  const auto stored =
      get_as(key, "/api/ai/chat/sessions/4b0d3c1e-8d7f-4a53-9a9b-0f1d2e3c4b5a").json();
  ASSERT_EQ(stored["messages"].size(), 4u);
  EXPECT_EQ(stored["messages"][1]["role"], "assistant");
  EXPECT_EQ(stored["messages"][1]["provider"], "local");
  EXPECT_EQ(get_as(key, "/api/ai/chat/sessions").json()["sessions"][0]["messageCount"], 4);
  EXPECT_EQ(get_as(key, "/api/ai/chat/sessions/none-such").status, 404);
}

TEST_F(ChatTest, BadMessagesAndProviderFailuresAreClearAndStoreNothing) {
  EXPECT_EQ(chat({{"message", "   "}}).status, 400);
  EXPECT_EQ(chat({{"sessionId", "x"}}).status, 400);
  EXPECT_EQ(chat({{"message", std::string(8001, 'a')}}).status, 400);
  EXPECT_EQ(chat({{"message", 7}}).status, 400);

  ASSERT_EQ(send_as(key, "PUT", "/api/settings/api-keys",
                    {{"localModelEndpoint",
                      "http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/v1"}})
                .status,
            200);
  const auto down = chat({{"message", "Hello"}});
  EXPECT_EQ(down.status, 503);
  EXPECT_NE(down.json()["message"].get<std::string>().find("could not be reached"),
            std::string::npos);
  EXPECT_EQ(get_as(key, "/api/ai/chat/sessions").json()["sessions"].size(), 0u);
}

TEST_F(ChatTest, TheJobApplyMarkerSurvivesOnlyWhenItNamesThisWorkspacesRecords) {
  static const struct {
    const char* reply;
    bool kept;
  } cases[] = {
      {R"({"action":"job_apply","jobUrl":"https://jobs.example/riot/1","resumeId":"resume-1","jobId":"job-1"})",
       true},
      {R"({"action":"job_apply","jobUrl":"https://jobs.example/riot/1","resumeId":"resume-404"})",
       false},
      {R"m({"action":"job_apply","jobUrl":"javascript:alert(1)","resumeId":"resume-1"})m", false},
      {R"({"action":"job_apply","jobUrl":"https://jobs.example/riot/1","resumeId":"resume-1","jobId":"job-404"})",
       false},
  };
  for (const auto& c : cases) {
    const std::string lead = "Applying now.\n";
    FakeProvider model([&](const FixtureRequest& request) {
      return chat_model(request, {lead, c.reply});
    });
    use_model(model);
    const auto answer = chat({{"message", "Please apply to the Riot job with my resume"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json()["message"], c.kept ? lead + c.reply : "Applying now.") << c.reply;

    const auto frames = stream({{"content", "Please apply to the Riot job"}, {"sessionId", ""}});
    std::string streamed;
    for (const auto& frame : frames) {
      if (frame["type"] == "stream_chunk") streamed += frame["chunk"].get<std::string>();
    }
    EXPECT_EQ(streamed, c.kept ? lead + c.reply : lead) << c.reply;
  }

  // A marker the user typed and the model merely repeats is not the assistant's proposal.
  const std::string typed =
      R"({"action":"job_apply","jobUrl":"https://jobs.example/riot/1","resumeId":"resume-1"})";
  FakeProvider parrot([&](const FixtureRequest& request) {
    return chat_model(request, {"You wrote ", typed});
  });
  use_model(parrot);
  EXPECT_EQ(chat({{"message", "What does " + typed + " mean?"}}).json()["message"], "You wrote");
}

TEST_F(ChatTest, TheSocketStreamsChunksThenEndsAndStoresTheReply) {
  FakeProvider model([](const FixtureRequest& request) {
    return chat_model(request, {"Focus ", "on ", "your portfolio."}, 5ms);
  });
  use_model(model);
  const auto frames = stream({{"content", "What next?"}, {"sessionId", "session-socket-1"}});
  ASSERT_EQ(frames.size(), 4u);
  std::string text;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(frames[i]["type"], "stream_chunk");
    EXPECT_EQ(frames[i]["sessionId"], "session-socket-1");
    text += frames[i]["chunk"].get<std::string>();
  }
  EXPECT_EQ(text, "Focus on your portfolio.");
  EXPECT_EQ(frames[3], (json{{"type", "stream_end"}, {"sessionId", "session-socket-1"}}));
  const auto stored = get_as(key, "/api/ai/chat/sessions/session-socket-1").json()["messages"];
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1]["content"], "Focus on your portfolio.");

  // A session id the client cannot have made is replaced, and the frames say by what.
  const auto fresh = stream({{"content", "Hi"}, {"sessionId", "bad id!"}});
  ASSERT_FALSE(fresh.empty());
  const std::string announced = fresh.back()["sessionId"];
  EXPECT_NE(announced, "bad id!");
  EXPECT_EQ(get_as(key, "/api/ai/chat/sessions/" + announced).status, 200);
}

TEST_F(ChatTest, TheSocketAnswersAnErrorFrameAndTheHttpFallbackStillWorks) {
  // The stream breaks off after one piece; a plain request gets the whole reply.
  FakeProvider flaky([](const FixtureRequest& request) {
    const auto body = json::parse(request.body, nullptr, false);
    if (body.value("stream", false)) {
      auto answer = event_stream(openai_stream({"Half a"}, false));
      answer.cut = true;
      return answer;
    }
    return chat_model(request, {"Whole reply."});
  });
  use_model(flaky);
  const auto frames = stream({{"content", "Hello"}, {"sessionId", "session-flaky"}});
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back()["type"], "error");
  EXPECT_NE(frames.back()["message"].get<std::string>().find("stopped in the middle"),
            std::string::npos);
  EXPECT_EQ(get_as(key, "/api/ai/chat/sessions/session-flaky").status, 404);  // nothing half stored

  const auto fallback = chat({{"message", "Hello"}, {"sessionId", "session-flaky"}});
  ASSERT_EQ(fallback.status, 200);
  EXPECT_EQ(fallback.json()["message"], "Whole reply.");
  EXPECT_EQ(get_as(key, "/api/ai/chat/sessions/session-flaky").json()["messages"].size(), 2u);

  // Frames that are not a request get an error frame, and the socket closes.
  for (const char* hostile : {"not json", "[1,2]", R"({"content":"   "})", R"({"content":5})"}) {
    WebSocketClient client;
    ASSERT_EQ(client.connect(server->port(), "/api/ws/chat?ticket=" + ticket()), 101);
    ASSERT_TRUE(client.send_text(hostile));
    const auto frame = client.receive_text();
    ASSERT_TRUE(frame.has_value()) << hostile;
    EXPECT_EQ(json::parse(*frame)["type"], "error") << hostile;
    EXPECT_FALSE(client.receive_text().has_value()) << hostile;
  }
}

TEST_F(ChatTest, ClosingTheSocketEarlyStopsTheProviderRequest) {
  FakeProvider slow([](const FixtureRequest& request) {
    return chat_model(request, {"a", "b", "c", "d", "e", "f", "g", "h"}, 200ms);
  });
  use_model(slow);
  {
    WebSocketClient client;
    ASSERT_EQ(client.connect(server->port(), "/api/ws/chat?ticket=" + ticket()), 101);
    ASSERT_TRUE(client.send_text(R"({"content":"Tell me a long story","sessionId":"early"})"));
    const auto first = client.receive_text();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(json::parse(*first)["type"], "stream_chunk");
  }  // the client goes away here
  for (int i = 0; i < 100 && slow.abandoned_streams() == 0; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(slow.abandoned_streams(), 1);
  EXPECT_EQ(get_as(key, "/api/ai/chat/sessions/early").status, 404);
  // The server is unharmed.
  EXPECT_EQ(get("/api/health").status, 200);
}

TEST_F(ChatTest, UsageCountsMessagesAndCallsByProviderModelAndPurpose) {
  FakeProvider model([](const FixtureRequest& request) { return chat_model(request, {"Sure."}); });
  use_model(model);
  ASSERT_EQ(chat({{"message", "One"}, {"sessionId", "usage-session"}}).status, 200);
  stream({{"content", "Two"}, {"sessionId", "usage-session"}});
  ASSERT_EQ(send_as(key, "PUT", "/api/settings/api-keys",
                    {{"localModelEndpoint",
                      "http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/v1"}})
                .status,
            200);
  EXPECT_EQ(chat({{"message", "Three"}}).status, 503);

  const auto usage = get_as(key, "/api/ai/usage").json();
  EXPECT_EQ(usage["totalMessages"], 4);
  EXPECT_EQ(usage["userMessages"], 2);
  EXPECT_EQ(usage["assistantMessages"], 2);
  EXPECT_EQ(usage["sessions"], 1);
  EXPECT_EQ(usage["totalRequests"], 3);
  EXPECT_EQ(usage["successfulRequests"], 2);
  EXPECT_EQ(usage["failedRequests"], 1);
  EXPECT_EQ(usage["promptTokens"], 40 + 11);
  EXPECT_EQ(usage["completionTokens"], 9 + 5);
  ASSERT_EQ(usage["byPurpose"].size(), 1u);
  EXPECT_EQ(usage["byPurpose"][0]["purpose"], "chat");
  EXPECT_EQ(usage["byProvider"][0]["provider"], "local");
  EXPECT_EQ(usage["byProvider"][0]["requests"], 3);
  // The stream names its model itself; the plain reply names the one asked for.
  std::set<std::string> models;
  for (const auto& entry : usage["byModel"]) models.insert(entry["model"].get<std::string>());
  EXPECT_TRUE(models.contains("llama3.2:1b"));
  EXPECT_TRUE(models.contains("fake-model"));
}

TEST_F(ChatTest, ModelListsMarkProvidersThatDoNotAnswerInsteadOfHidingThem) {
  FakeProvider model([](const FixtureRequest& request) { return chat_model(request, {"."}); });
  use_model(model);
  const auto answer = get_as(key, "/api/ai/models");
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto providers = answer.json()["providers"];
  ASSERT_EQ(providers.size(), 5u);
  EXPECT_EQ(providers[0]["id"], "local");
  EXPECT_EQ(providers[0]["health"], "healthy");
  EXPECT_EQ(providers[0]["available"], true);
  EXPECT_EQ(providers[0]["models"], (json{"llama3.2:1b", "qwen2.5:0.5b"}));
  EXPECT_EQ(providers[0]["hints"][0], "llama3.2");
  for (std::size_t i = 1; i < providers.size(); ++i) {
    EXPECT_EQ(providers[i]["health"], "unconfigured") << providers[i];
    EXPECT_EQ(providers[i]["available"], false);
    EXPECT_EQ(providers[i]["hints"].size(), 3u);
  }

  ASSERT_EQ(send_as(key, "PUT", "/api/settings/api-keys",
                    {{"localModelEndpoint",
                      "http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/v1"}})
                .status,
            200);
  const auto down = get_as(key, "/api/ai/models").json()["providers"][0];
  EXPECT_EQ(down["health"], "down");
  EXPECT_EQ(down["available"], false);
  EXPECT_NE(down["message"].get<std::string>().find("could not be reached"), std::string::npos);
}

TEST_F(ChatTest, TheAutomationActionStartsAJobApplyRunFromCheckedFields) {
  const auto started = send_as(key, "POST", "/api/ai/automation-action",
                               {{"action", "job_apply"},
                                {"jobUrl", "https://jobs.example/riot/1"},
                                {"resumeId", "resume-1"},
                                {"jobId", "job-1"},
                                {"coverLetterId", ""}});
  ASSERT_EQ(started.status, 200) << started.body;
  const std::string run_id = started.json()["runId"];
  EXPECT_FALSE(run_id.empty());
  const auto run = started.json()["run"];
  EXPECT_EQ(run["type"], "job_apply");
  EXPECT_EQ(run["input"]["jobUrl"], "https://jobs.example/riot/1");
  EXPECT_EQ(run["input"]["resumeId"], "resume-1");
  EXPECT_EQ(run["input"].contains("coverLetterId"), false);

  static const struct {
    json body;
    long status;
  } refused[] = {
      {{{"action", "job_apply"}, {"jobUrl", "https://jobs.example/1"}}, 400},
      {{{"action", "job_apply"}, {"jobUrl", "file:///etc/passwd"}, {"resumeId", "resume-1"}}, 400},
      {{{"action", "delete_all"}, {"jobUrl", "https://jobs.example/1"}, {"resumeId", "resume-1"}},
       400},
      {{{"action", "job_apply"}, {"jobUrl", "https://jobs.example/1"}, {"resumeId", "resume-404"}},
       404},
      {{{"action", "job_apply"},
        {"jobUrl", "https://jobs.example/1"},
        {"resumeId", "resume-1"},
        {"jobId", "job-404"}},
       404},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(send_as(key, "POST", "/api/ai/automation-action", c.body).status, c.status) << c.body;
  }

  // The assistant's path honours the same safeguards as the job-apply view.
  ASSERT_EQ(send_as(key, "PUT", "/api/automation/apply-policy",
                    {{"submitApplications", false}, {"dailyCap", 10}, {"doNotApply", {"jobs.example"}}})
                .status,
            200);
  EXPECT_EQ(send_as(key, "POST", "/api/ai/automation-action",
                    {{"action", "job_apply"}, {"jobUrl", "https://jobs.example/2"}, {"resumeId", "resume-1"}})
                .status,
            409);
}

}  // namespace
}  // namespace korvane::server::testing
