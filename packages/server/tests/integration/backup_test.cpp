/*
 * Exports a workspace as one JSON document, imports it again and compares the "tables" part of the
 * exports. One test restores into an empty data folder, one feeds in damaged copies of a good
 * export, and one cuts an export down to what the first schema could hold. The starting rows are
 * written through the API, apart from one job inserted by SQL. A key belongs to the data folder it
 * was minted in, so moving to another folder takes a stop, a start and a new key.
 */
#include <functional>
#include <map>
#include <set>

#include "storage/database.hpp"
#include "storage/schema.hpp"
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

// Distinctive values, so that a plain text search of the export is enough to show whether one
// leaked.
const std::string openai_key = "sk-live-openai-never-exported-1234";
const std::string smtp_password = "smtp-password-never-exported-5678";

class BackupTest : public KeyedServerTest {
 protected:
  // Sends the text as it is, without parsing it first, so that empty and truncated documents reach
  // the server unchanged.
  HttpResult import(const std::string& text) {
    return send("POST", "/api/settings/import", text, bearer(key));
  }
  // A workspace as a user leaves it, written through the API only.
  void fill_workspace() {
    // ASSERT leaves only this lambda: a refused write is reported with its path, and the remaining
    // writes still run.
    const auto put = [&](const std::string& path, const json& body) {
      auto answer = send_as(key, "PUT", path, body);
      ASSERT_EQ(answer.status, 200) << path << ": " << answer.body;
    };
    put("/api/user/profile", {{"name", "Robin Vale"},
                              {"currentRole", "Gameplay Programmer"},
                              {"technicalSkills", {"C++", "Unreal Engine"}}});
    put("/api/settings", {{"theme", "business"},
                          {"language", "fr-FR"},
                          {"notifications", {{"jobAlerts", false}}},
                          {"aiRouting", {{"chat", {{"provider", "openai"}, {"model", "gpt-4o"}}}}},
                          {"emailTransportSettings",
                           {{"host", "smtp.example.com"},
                            {"port", 587},
                            {"username", "robin"},
                            {"fromEmail", "robin@example.com"}}}});
    // Stores real values for both credentials; without them, their absence from the export would
    // prove nothing.
    put("/api/settings/api-keys", {{"openaiApiKey", openai_key},
                                   {"emailTransportPassword", smtp_password},
                                   {"localModelEndpoint", "http://127.0.0.1:11434/v1"}});
    auto studio = send_as(key, "POST", "/api/studios",
                          {{"name", "Night Owl Games"}, {"type", "Indie"}, {"location", "Lyon"}});
    // Integer division accepts any 2xx status: 201 / 100 is 2.
    ASSERT_EQ(studio.status / 100, 2) << studio.body;
    auto award = send_as(key, "POST", "/api/gamification/award-xp",
                         {{"amount", 15}, {"reason", "pipeline_job_search"}});
    ASSERT_EQ(award.status, 200) << award.body;
  }
};

TEST_F(BackupTest, ExportWipeImportGivesTheSameRowsAndNoSecret) {
  fill_workspace();
  const auto backup = get_as(key, "/api/settings/export");
  ASSERT_EQ(backup.status, 200);
  // Credentials stay behind: neither in the clear nor in any other form.
  EXPECT_EQ(backup.body.find(openai_key), std::string::npos);
  EXPECT_EQ(backup.body.find(smtp_password), std::string::npos);
  // The field names must be missing as well, which also catches a credential exported in masked or
  // encrypted form under its usual name.
  EXPECT_EQ(backup.body.find("openaiApiKey"), std::string::npos);
  EXPECT_EQ(backup.body.find("emailTransportPassword"), std::string::npos);
  const auto before = backup.json();

  // A wiped workspace: a fresh data folder.
  server->stop();
  // Set between the stop and the start, so the next server opens the new folder. The key of the
  // old folder is replaced right after.
  data_dir = temp.path() / "wiped";
  start_server();
  key = mint_key();
  auto answer = import(backup.body);
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.json()["tables"]["studios"], 1);
  // Compares whole tables, so an extra row fails the test just as a lost or altered one does.
  EXPECT_EQ(exported()["tables"], before["tables"]);

  const auto settings = get_as(key, "/api/settings").json();
  EXPECT_EQ(settings["theme"], "business");
  EXPECT_EQ(settings["aiRouting"]["chat"]["model"], "gpt-4o");
  EXPECT_EQ(settings["hasOpenaiKey"], false);  // keys are entered again after a restore
  EXPECT_EQ(settings["hasEmailTransportPassword"], false);
  EXPECT_EQ(get_as(key, "/api/user/profile").json()["name"], "Robin Vale");
  expect_serving(key);
}

// Rows are held to the same rules as the routes that write them: a backup cannot carry what
// the API would refuse, like a "local" model endpoint on another machine that would send
// every local prompt off the computer.
TEST_F(BackupTest, HostileImportsAreRefusedWholeAndChangeNothing) {
  fill_workspace();
  // Serves twice: as the source of the altered documents and as the state that must still be there
  // after the refusals.
  const auto clean = exported();
  // Works on a fresh copy each time, so a case carries its own change and none from the cases
  // before it.
  const auto with = [&](const std::function<void(json&)>& change) {
    auto document = clean;
    change(document);
    return document.dump();
  };
  // The json& return type matters: without it the lambda would return a copy, and the edits would
  // never reach the document.
  const auto settings = [](json& document) -> json& {
    return document["tables"]["settings"][0]["data"];
  };
  const auto profile = [](json& document) -> json& {
    return document["tables"]["user_profile"][0]["data"];
  };
  std::string deep = clean.dump();
  // Inserts an extra member just before the closing brace of the root object. The 5000 opening and
  // closing brackets balance, so the text is valid JSON and only its depth can be the reason to
  // refuse it.
  deep.insert(deep.rfind('}'), ",\"extra\":" + std::string(5000, '[') + std::string(5000, ']'));
  const std::string text = clean.dump();
  // message_part is text the refusal must contain, so a document turned down for some other reason
  // does not pass its case.
  const struct {
    const char* name;
    std::string body;
    const char* message_part;
  } cases[] = {
      {"remote local-model endpoint",
       with([&](json& d) { settings(d)["localModelEndpoint"] = "http://203.0.113.9:11434/v1"; }),
       "localModelEndpoint"},
      {"endpoint with credentials",
       with([&](json& d) { settings(d)["localModelEndpoint"] = "http://u:p@localhost:11434"; }),
       "localModelEndpoint"},
      {"provider of the wrong type",
       with([&](json& d) { settings(d)["preferredProvider"] = 5; }), "preferredProvider"},
      {"unknown provider in routing",
       with([&](json& d) { settings(d)["aiRouting"]["chat"]["provider"] = "evil"; }),
       "aiRouting.chat.provider"},
      {"notifications as text",
       with([&](json& d) { settings(d)["notifications"] = "all"; }), "notifications"},
      {"SMTP port out of range",
       with([&](json& d) { settings(d)["emailTransportSettings"]["port"] = 70000; }),
       "emailTransportSettings.port"},
      {"a credential in the record",
       with([&](json& d) { settings(d)["openaiApiKey"] = "sk-smuggled"; }), "credential"},
      {"diagnostics of an unknown provider",
       with([&](json& d) { settings(d)["providerDiagnostics"] = {{"evil", json::object()}}; }),
       "providerDiagnostics.evil"},
      {"daily application cap beyond its limit",
       with([&](json& d) {
         // fill_workspace sets no apply policy, so this case supplies a complete row instead of
         // editing one. The other columns are filled in to leave dailyCap as the value at fault.
         d["tables"]["automation_apply_policy"] = json::array(
             {{{"id", "default"},
               {"data", {{"dailyCap", 100000}, {"doNotApply", json::array()}}},
               {"created_at", "2026-01-01T00:00:00.000Z"},
               {"updated_at", "2026-01-01T00:00:00.000Z"}}});
       }),
       "dailyCap"},
      {"profile name as a number", with([&](json& d) { profile(d)["name"] = 42; }), "name"},
      {"unknown profile field", with([&](json& d) { profile(d)["isAdmin"] = true; }), "isAdmin"},
      {"settings record not an object",
       with([&](json& d) { d["tables"]["settings"][0]["data"] = json::array(); }), "settings"},
      {"deep nesting", deep, "nests deeper than 64 levels"},
      {"truncated file", text.substr(0, text.size() / 2), "not valid JSON"},
      {"empty file", "", "not valid JSON"},
      {"foreign file", R"({"name":"some other app","items":[]})", "not a Korvane"},
      {"schema version as text", with([](json& d) { d["schemaVersion"] = "2"; }),
       "schemaVersion"},
  };
  for (const auto& c : cases) {
    // Names the case in any failure below, as the cases share the same assertions.
    SCOPED_TRACE(c.name);
    auto answer = import(c.body);
    EXPECT_EQ(answer.status, 400) << answer.body;
    EXPECT_NE(answer.json().value("message", "").find(c.message_part), std::string::npos)
        << answer.body;
  }
  // Checked once after all the cases: a write by any of them, even a partial one, would show up
  // here.
  EXPECT_EQ(exported()["tables"], clean["tables"]);
  EXPECT_EQ(get_as(key, "/api/settings").status, 200);
  expect_serving(key);
}

// The tables and columns of the workspace at one schema version.
std::map<std::string, std::set<std::string>> schema_at(int version,
                                                       const std::filesystem::path& folder) {
  // A scratch database in its own file, apart from the server's data, migrated just as far as the
  // requested version.
  auto database = Database::open(folder / "schema.db", 1);
  EXPECT_TRUE(database.has_value());
  std::map<std::string, std::set<std::string>> tables;
  (*database)->read([&](Connection& connection) -> Outcome {
    EXPECT_TRUE(migrate_to(connection, version).has_value());
    auto names = select_texts(connection, "SELECT name FROM sqlite_master WHERE type = 'table'");
    // If the query fails, the list is empty and the result has no tables.
    for (const auto& name : names.value_or(std::vector<std::string>{})) {
      auto columns = connection.prepare("SELECT name FROM pragma_table_info(?1)");
      columns->bind_all(name);
      while (*columns->step()) tables[name].insert(columns->text(0));
    }
    return {};
  });
  return tables;
}

TEST_F(BackupTest, ABackupFromTheFirstSchemaIsMigratedOnImport) {
  fill_workspace();
  // Written by SQL to give the job a match_score of 88, a column the first schema lacks, so the
  // migration has a real value to lose.
  exec_sql(
      "INSERT INTO jobs (id, title, company, location, posted_date, created_at, updated_at, "
      "match_score) VALUES ('job-1', 'Engine Programmer', 'Night Owl Games', 'Lyon', "
      "'2025-03-01', '2025-03-01', '2025-03-01', 88)");
  const auto current = exported();

  // The same workspace as the first released version wrote it.
  const auto first = schema_at(1, temp.path());
  auto old = current;
  old["schemaVersion"] = 1;
  for (const auto& [table, rows] : current["tables"].items()) {
    if (first.contains(table)) continue;
    // A table the first version did not have: the workspace above leaves it empty.
    ASSERT_TRUE(rows.empty()) << table << " is newer than the first schema";
    old["tables"].erase(table);
  }
  // Tables unknown to the first schema are gone by now, so first.at(table) finds an entry for each
  // one left.
  for (auto& [table, rows] : old["tables"].items()) {
    for (auto& row : rows) {
      for (auto it = row.begin(); it != row.end();) {
        // Erasing invalidates the iterator, so the loop continues from the one erase returns.
        it = first.at(table).contains(it.key()) ? std::next(it) : row.erase(it);
      }
    }
  }
  // Guards the test itself: if the first schema had this column, the job would lose nothing and
  // the check for unset values would say little.
  ASSERT_FALSE(old["tables"]["jobs"][0].contains("match_score"));

  auto answer = import(old.dump());
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto migrated = exported();
  // Every row is back; what the first schema could not hold reads as unset.
  for (const auto& [table, rows] : current["tables"].items()) {
    // Fatal, because the loop below indexes the migrated rows by position.
    ASSERT_EQ(migrated["tables"][table].size(), rows.size()) << table;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      for (const auto& [column, value] : rows[i].items()) {
        // A default json is null. The job's title is expected back as it was, while its
        // match_score of 88 is expected as null.
        const auto expected = first.at(table).contains(column) ? value : json();
        EXPECT_EQ(migrated["tables"][table][i][column], expected) << table << "." << column;
      }
    }
  }
  EXPECT_EQ(get_as(key, "/api/jobs/job-1").status, 200);
}

}  // namespace
}  // namespace korvane::server::testing
