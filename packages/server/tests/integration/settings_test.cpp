/*
 * Checks the settings routes of a running server: defaults, partial updates, refused input, stored
 * credentials, the job taxonomy and the provider key test. Tests write through HTTP, or straight
 * into the database with exec_sql, and read the resulting record back with settings(), so they see
 * what a client would see. Credentials show up in that record only as flags such as hasOpenaiKey,
 * so their secrecy is checked by searching raw answers and the files on disk.
 */
#include <functional>
#include <fstream>
#include <sstream>

#include "support/fake_provider.hpp"
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

class SettingsTest : public ServerTest {
 protected:
  void SetUp() override {
    // The slow provider in the key test waits 3000 ms, so this limit has to stay well below that
    // for its check to end as "timeout".
    start_server({{"KOR_PROVIDER_TIMEOUT_MS", "400"}});
    key = mint_key();
  }
  json settings() { return get_as(key, "/api/settings").json(); }
  std::string key;
};

// Joins the bytes of the folder's files in no fixed order, without entering subfolders. Binary
// mode keeps the bytes as stored, and a std::string may hold zero bytes, so find also reaches text
// inside database files.
std::string all_text_files(const std::filesystem::path& folder) {
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // Each file needs a new stream: inserting an empty file sets failbit, and a shared stream
    // would then drop the files after it.
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text += bytes.str();
  }
  return text;
}

TEST_F(SettingsTest, FreshWorkspaceHasDefaults) {
  const auto record = settings();
  EXPECT_EQ(record["id"], "default");
  EXPECT_EQ(record["preferredProvider"], "local");
  EXPECT_EQ(record["theme"], "corporate");
  EXPECT_EQ(record["language"], "en-US");
  EXPECT_EQ(record["aiRouting"].size(), 9u);
  EXPECT_EQ(record["aiRouting"]["coverLetter"]["provider"], "local");
  for (const char* flag : {"hasGeminiKey", "hasOpenaiKey", "hasClaudeKey", "hasHuggingfaceToken",
                           "hasEmailTransportPassword", "hasLocalKey"}) {
    EXPECT_EQ(record[flag], false) << flag;
  }
}

TEST_F(SettingsTest, SecretsAreStoredSealedAndNeverEchoed) {
  const std::string openai = "sk-proj-SECRETopenaiKEY1234567890";
  const std::string password = "smtp-PASSWORD-value-987";
  auto saved = send_as(key, "PUT", "/api/settings/api-keys",
                       {{"localModelEndpoint", "http://127.0.0.1:11434/"},
                        {"localModelName", " llama3.2 "},
                        {"openaiApiKey", openai},
                        {"emailTransportPassword", password}});
  ASSERT_EQ(saved.status, 200) << saved.body;
  // Both the answer to the write and a later read are searched as raw text, so a credential would
  // be found under any member name.
  for (const auto& answer : {saved.body, get_as(key, "/api/settings").body}) {
    EXPECT_EQ(answer.find(openai), std::string::npos);
    EXPECT_EQ(answer.find(password), std::string::npos);
  }
  auto record = settings();
  EXPECT_EQ(record["hasOpenaiKey"], true);
  EXPECT_EQ(record["hasEmailTransportPassword"], true);
  EXPECT_EQ(record["hasGeminiKey"], false);
  EXPECT_EQ(record["hasLocalKey"], true);
  EXPECT_EQ(record["localModelEndpoint"], "http://localhost:11434/v1");
  EXPECT_EQ(record["localModelName"], "llama3.2");
  EXPECT_FALSE(record.contains("openaiApiKey"));

  // An export never carries them either.
  auto backup = get_as(key, "/api/settings/export");
  EXPECT_EQ(backup.status, 200);
  EXPECT_EQ(backup.body.find(openai), std::string::npos);

  // Stopping the server first means that its files are not being written while they are read.
  // After the restart the flag can come only from stored data, and the same access key must still
  // be accepted.
  server->stop();
  const auto files = all_text_files(data_dir);
  EXPECT_EQ(files.find(openai), std::string::npos);
  EXPECT_EQ(files.find(password), std::string::npos);
  start_server();
  EXPECT_EQ(settings()["hasOpenaiKey"], true);

  // A blank credential removes the stored one; leaving it out keeps it.
  ASSERT_EQ(send_as(key, "PUT", "/api/settings/api-keys", {{"localModelName", "mistral"}}).status,
            200);
  EXPECT_EQ(settings()["hasOpenaiKey"], true);
  ASSERT_EQ(send_as(key, "PUT", "/api/settings/api-keys", {{"emailTransportPassword", ""}}).status,
            200);
  EXPECT_EQ(settings()["hasEmailTransportPassword"], false);
}

TEST_F(SettingsTest, PartialUpdatesRoundTrip) {
  auto updated =
      send_as(key, "PUT", "/api/settings",
              {{"theme", "business"},
               {"language", "ja-JP"},
               {"notifications", {{"jobAlerts", false}}},
               {"preferredProvider", "claude"},
               {"aiRouting", {{"chat", {{"provider", "openai"}, {"model", " gpt-4o "}}}}},
               {"automationSettings", {{"headless", false}, {"defaultTimeout", 45}}},
               {"emailTransportSettings",
                {{"host", " smtp.example.org "},
                 {"port", 465},
                 {"security", "tls"},
                 {"fromEmail", "me@example.org"}}},
               {"brandSettings", {{"name", "Studio Tools"}}},
               // Read-only members echoed back by a client are ignored.
               {"hasOpenaiKey", true},
               {"id", "other"}});
  ASSERT_EQ(updated.status, 200) << updated.body;
  auto record = settings();
  EXPECT_EQ(record["theme"], "business");
  EXPECT_EQ(record["language"], "ja-JP");
  // Only jobAlerts was sent. Comparing the whole object shows that the other three flags kept
  // their default, true.
  EXPECT_EQ(record["notifications"], (json{{"achievements", true},
                                           {"dailyChallenges", true},
                                           {"levelUp", true},
                                           {"jobAlerts", false}}));
  EXPECT_EQ(record["aiRouting"]["chat"], (json{{"provider", "openai"}, {"model", "gpt-4o"}}));
  // Only chat was given a route of its own, so resume follows the new preferredProvider.
  EXPECT_EQ(record["aiRouting"]["resume"]["provider"], "claude");
  EXPECT_EQ(record["automationSettings"]["defaultTimeout"], 45);
  EXPECT_EQ(record["emailTransportSettings"]["host"], "smtp.example.org");
  EXPECT_EQ(record["brandSettings"]["name"], "Studio Tools");
  // The true sent above was ignored, because the flag reports whether a credential is stored and
  // none is.
  EXPECT_EQ(record["hasOpenaiKey"], false);
  EXPECT_EQ(record["id"], "default");

  // A later update of one member leaves the others.
  ASSERT_EQ(send_as(key, "PUT", "/api/settings", {{"theme", "corporate"}}).status, 200);
  EXPECT_EQ(settings()["language"], "ja-JP");
}

TEST_F(SettingsTest, InvalidUpdatesChangeNothingAndNameTheField) {
  // Each message must hold the dotted path of the faulty field, with list items counted from zero,
  // as in "keywords.0.category". A timeout of 500 is refused where 45 passes in the test above. An
  // endpoint on the local network or with a user part is refused. A taxonomy needs both lists, so
  // sending just keywords is reported under studioRules.
  static const struct {
    const char* path;
    json body;
    const char* field;
  } cases[] = {
      {"/api/settings", {{"language", "de-DE"}}, "language"},
      {"/api/settings",
       {{"aiRouting", {{"painting", {{"provider", "local"}}}}}},
       "aiRouting.painting"},
      {"/api/settings",
       {{"aiRouting", {{"chat", {{"provider", "skynet"}}}}}},
       "aiRouting.chat.provider"},
      {"/api/settings",
       {{"automationSettings", {{"defaultTimeout", 500}}}},
       "automationSettings.defaultTimeout"},
      {"/api/settings",
       {{"emailTransportSettings", {{"fromEmail", "nope"}}}},
       "emailTransportSettings.fromEmail"},
      {"/api/settings", {{"notifications", {{"levelUp", "yes"}}}}, "notifications.levelUp"},
      {"/api/settings/api-keys",
       {{"localModelEndpoint", "http://192.168.1.5:11434/v1"}},
       "localModelEndpoint"},
      {"/api/settings/api-keys",
       {{"localModelEndpoint", "http://user@localhost:11434"}},
       "localModelEndpoint"},
      {"/api/settings/api-keys", {{"someKey", "x"}}, "someKey"},
      {"/api/settings/job-taxonomy", {{"keywords", json::array()}}, "studioRules"},
      {"/api/settings/job-taxonomy",
       {{"keywords", {{{"id", "k"}, {"category", "weather"}, {"label", "x"}, {"sortOrder", 0}}}},
        {"studioRules", json::array()}},
       "keywords.0.category"},
  };
  const auto before = settings();
  for (const auto& c : cases) {
    auto answer = send_as(key, "PUT", c.path, c.body);
    EXPECT_EQ(answer.status, 400) << c.body.dump();
    EXPECT_NE(answer.json().value("message", "").find(c.field), std::string::npos)
        << c.body.dump() << " -> " << answer.body;
  }
  // One comparison after all the cases is enough, since the record also holds the taxonomy and the
  // credential flags and so covers all three routes.
  EXPECT_EQ(settings(), before);
}

// The record is kept in memory between writes: each kind of write must be seen by the next
// read, whoever makes it. Every step reads first, so the record it changes was kept.
TEST_F(SettingsTest, TheKeptRecordFollowsEveryWrite) {
  // A failed ASSERT leaves only this lambda, not the test, so the check of the step's result still
  // runs.
  const auto put = [&](const std::string& path, const json& body) {
    ASSERT_EQ(send_as(key, "PUT", path, body).status, 200) << path;
  };
  // The steps depend on their order: the fourth deletes the credential that the third stored, and
  // the last takes its backup while the first step's "business" is still set. The exec_sql steps
  // change the database without using a route, so the server has to find out by itself that its
  // kept record is old.
  const struct {
    const char* name;
    std::function<void()> write;
    const char* member;
    json expected;
  } steps[] = {
      {"a route", [&] { put("/api/settings", {{"theme", "business"}}); }, "theme", "business"},
      {"another connection",
       [&] { exec_sql("UPDATE settings SET data = json_set(data, '$.language', 'ja-JP')"); },
       "language", "ja-JP"},
      {"a stored credential", [&] { put("/api/settings/api-keys", {{"openaiApiKey", "sk-1"}}); },
       "hasOpenaiKey", true},
      {"a credential removed by another connection", [&] { exec_sql("DELETE FROM secrets"); },
       "hasOpenaiKey", false},
      {"a backup import",
       [&] {
         // The backup holds "business". The theme is then changed and read again, so the kept
         // record says "corporate"; without that, the final check would pass even if the import
         // left the old record in place.
         const auto backup = get_as(key, "/api/settings/export").body;
         put("/api/settings", {{"theme", "corporate"}});
         ASSERT_EQ(settings()["theme"], "corporate");
         auto imported = send("POST", "/api/settings/import", backup, bearer(key));
         ASSERT_EQ(imported.status, 200) << imported.body;
       },
       "theme", "business"},
  };
  for (const auto& step : steps) {
    (void)settings();
    step.write();
    EXPECT_EQ(settings()[step.member], step.expected) << step.name;
  }
}

TEST_F(SettingsTest, JobTaxonomyIsStored) {
  // The keyword leaves enabled out and the studio rule sets it to false, so the checks below cover
  // both the default, true, and an explicit value that the default must not overwrite.
  const json taxonomy{{"keywords",
                       {{{"id", "technology:0:unity"},
                         {"category", "technology"},
                         {"label", "Unity"},
                         {"synonyms", {"Unity3D"}},
                         {"sortOrder", 0}}}},
                      {"studioRules",
                       {{{"id", "AAA:0:riot"},
                         {"studioType", "AAA"},
                         {"keyword", "riot"},
                         {"sortOrder", 0},
                         {"enabled", false}}}}};
  ASSERT_EQ(send_as(key, "PUT", "/api/settings/job-taxonomy", taxonomy).status, 200);
  const auto stored = settings()["jobTaxonomy"];
  EXPECT_EQ(stored["keywords"][0]["enabled"], true);
  EXPECT_EQ(stored["keywords"][0]["synonyms"], json({"Unity3D"}));
  EXPECT_EQ(stored["studioRules"][0]["enabled"], false);
}

// The provider check against a real loopback endpoint, one outcome per row.
TEST_F(SettingsTest, KeyTestReportsEachProviderOutcome) {
  FakeProvider healthy(200, R"({"object":"list","data":[{"id":"llama3.2"},{"id":"mistral"}]})");
  FakeProvider empty(200, R"({"object":"list","data":[]})");
  FakeProvider slow(200, R"({"data":[{"id":"llama3.2"}]})", std::chrono::milliseconds(3000));
  FakeProvider broken(500, R"({"error":"boom"})");

  // A null model means that none is sent, and a null selected that none is chosen. With no model
  // asked for, the first listed one is taken, here llama3.2. An unlisted model, phi3, is invalid
  // but still comes back as selected, next to the models that exist. The address in the last row
  // is not loopback and gives "error", not "unreachable". That row must stay last, because the
  // stored diagnostic is compared with it after the loop.
  const struct {
    std::string endpoint;
    json model;
    bool valid;
    const char* code;
    json models;
    json selected;
  } cases[] = {
      {healthy.base_url(), nullptr, true, "healthy", {"llama3.2", "mistral"}, "llama3.2"},
      {healthy.base_url(), "mistral", true, "healthy", {"llama3.2", "mistral"}, "mistral"},
      {healthy.base_url() + "/", "phi3", false, "invalid-model", {"llama3.2", "mistral"}, "phi3"},
      {empty.base_url(), nullptr, false, "empty-model-list", json::array(), nullptr},
      {slow.base_url(), nullptr, false, "timeout", json::array(), nullptr},
      {broken.base_url(), nullptr, false, "error", json::array(), nullptr},
      // Port 1 on loopback: nothing listens there.
      {"http://127.0.0.1:1/v1", nullptr, false, "unreachable", json::array(), nullptr},
      {"http://10.0.0.1:11434/v1", nullptr, false, "error", json::array(), nullptr},
  };
  for (const auto& c : cases) {
    // For the local provider, the key member carries the endpoint address.
    json body{{"provider", "local"}, {"key", c.endpoint}};
    if (!c.model.is_null()) body["model"] = c.model;
    auto answer = send_as(key, "POST", "/api/settings/test-api-key", body);
    // A failed check is still a 200; its outcome is in the body.
    ASSERT_EQ(answer.status, 200) << c.endpoint << " " << answer.body;
    const auto result = answer.json();
    EXPECT_EQ(result["valid"], c.valid) << c.endpoint;
    EXPECT_EQ(result["diagnosticCode"], c.code) << c.endpoint << " " << answer.body;
    EXPECT_EQ(result["provider"], "local");
    EXPECT_EQ(result["availableModels"], c.models) << c.endpoint;
    // The json() default makes an absent selectedModel count as null.
    EXPECT_EQ(result.value("selectedModel", json()), c.selected) << c.endpoint;
    EXPECT_FALSE(result["message"].get<std::string>().empty());
  }
  EXPECT_FALSE(healthy.request_lines().empty());
  // The check works by asking the provider for its model list; front() is the request made for the
  // first row.
  EXPECT_EQ(healthy.request_lines().front(), "GET /v1/models HTTP/1.1");

  // The last outcome is kept as the local provider's diagnostic.
  const auto diagnostic = settings()["providerDiagnostics"]["local"];
  // The row before the last ended as "unreachable", so "error" shows that the later outcome
  // replaced it.
  EXPECT_EQ(diagnostic["code"], "error");
  EXPECT_EQ(diagnostic["provider"], "local");
  EXPECT_FALSE(diagnostic["checkedAt"].get<std::string>().empty());
}

TEST_F(SettingsTest, CloudKeyTestWithoutAnyKeyIsUnconfigured) {
  auto answer = send_as(key, "POST", "/api/settings/test-api-key", {{"provider", "gemini"}});
  // A known provider with no key, sent or stored, is an outcome of the check and gets 200, while
  // an unknown provider name is a bad request.
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.json()["diagnosticCode"], "unconfigured");
  EXPECT_EQ(answer.json()["valid"], false);
  EXPECT_EQ(send_as(key, "POST", "/api/settings/test-api-key", {{"provider", "acme"}}).status, 400);
}

}  // namespace
}  // namespace korvane::server::testing
