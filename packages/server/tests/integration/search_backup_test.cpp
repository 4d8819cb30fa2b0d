/*
 * Runs a server and checks over HTTP that a workspace survives export and import, that search and
 * autocomplete follow the stored rows, and that the API document matches the routes. All tests but
 * the last lay sample_tables over a current export with document_with, load the result with
 * import, and read it back through search, exported or a plain GET. An import replaces rows rather
 * than adding to them, so a test can call it again to reach another state. Expected hits and
 * rankings follow from the sample texts, so a change there affects several tests.
 */
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

const char* const stamp = "2025-03-01T09:00:00.000Z";

// A small workspace touching every searchable kind of record.
json sample_tables() {
  // Each table's value is a list of rows, so a table with one row still needs the extra pair of
  // braces. Ids tie rows together: job-1 and iv-1 point to st-epic, app-1 to job-2, cl-1 to res-1,
  // pp-1 to pf. The word "unreal" must stay in exactly eight searchable rows: job-1, job-2 and one
  // each for studio, resume, cover letter, project, interview and automation run.
  return {
      {"studios",
       {{{"id", "st-epic"},
         {"name", "Epic Games"},
         {"type", "AAA"},
         {"location", "Cary"},
         {"data", {{"technologies", {"Unreal Engine"}}, {"description", "Makers of Fortnite"}}},
         {"created_at", stamp},
         {"updated_at", stamp}}}},
      {"jobs",
       {{{"id", "job-1"},
         {"title", "Unreal Engine Programmer"},
         {"company", "Epic Games"},
         {"location", "Remote"},
         {"remote", true},
         {"posted_date", stamp},
         {"studio_id", "st-epic"},
         {"data", {{"description", "Gameplay systems in C++"}, {"technologies", {"C++"}}}},
         {"created_at", stamp},
         {"updated_at", stamp}},
        {{"id", "job-2"},
         {"title", "Technical Artist"},
         {"company", "Ubisoft"},
         {"location", "Montreal"},
         {"posted_date", stamp},
         {"data", {{"description", "Shaders and tools, some Unreal work"}}},
         {"created_at", stamp},
         {"updated_at", stamp}},
        {{"id", "job-3"},
         {"title", "Game Designer"},
         {"company", "Supercell"},
         {"location", "Helsinki"},
         {"posted_date", stamp},
         {"data", json::object()},
         {"created_at", stamp},
         {"updated_at", stamp}}}},
      {"saved_jobs", {{{"job_id", "job-1"}, {"saved_at", stamp}}}},
      {"job_applications",
       {{{"id", "app-1"},
         {"job_id", "job-2"},
         {"status", "interviewing"},
         {"applied_at", stamp},
         {"updated_at", stamp}}}},
      {"resumes",
       {{{"id", "res-1"},
         {"name", "Gameplay resume"},
         {"is_default", true},
         {"data",
          {{"summary", "Ten years of gameplay code"}, {"skills", {{"technical", {"Unreal"}}}}}},
         {"created_at", stamp},
         {"updated_at", stamp}}}},
      {"cover_letters",
       {{{"id", "cl-1"},
         {"company", "Epic Games"},
         {"position", "Engine Programmer"},
         {"resume_id", "res-1"},
         {"data", {{"content", {{"body", "I have shipped on Unreal"}}}}},
         {"created_at", stamp},
         {"updated_at", stamp}}}},
      {"portfolios", {{{"id", "pf"}, {"created_at", stamp}, {"updated_at", stamp}}}},
      {"portfolio_projects",
       {{{"id", "pp-1"},
         {"portfolio_id", "pf"},
         {"title", "Gamejam shooter"},
         {"description", "Made in 48 hours"},
         {"sort_order", 0},
         {"data", {{"engines", {"Unreal"}}}},
         {"created_at", stamp},
         {"updated_at", stamp}}}},
      {"skill_mappings",
       {{{"id", "sk-1"},
         {"game_expression", "Guild leader"},
         {"transferable_skill", "Team leadership"},
         {"category", "leadership"},
         {"confidence", 80.5},
         {"created_at", stamp},
         {"updated_at", stamp}}}},
      {"interview_sessions",
       {{{"id", "iv-1"},
         {"studio_id", "st-epic"},
         {"role", "Gameplay Engineer"},
         {"studio_name", "Epic Games"},
         {"status", "completed"},
         {"score", 82.0},
         {"data", {{"config", {{"focusAreas", {"Unreal"}}}}}},
         {"started_at", stamp},
         {"created_at", stamp},
         {"updated_at", stamp}}}},
      {"gamification_progress",
       {{{"id", "default"},
         {"xp", 120},
         {"data", {{"stats", {{"savedJobs", 1}}}}},
         {"updated_at", stamp}}}},
      {"automation_runs",
       {{{"id", "run-unreal-01"},
         {"type", "scrape"},
         {"status", "success"},
         {"input", {{"query", "unreal jobs"}}},
         {"timed_out", false},
         {"aborted", false},
         {"created_at", stamp},
         {"updated_at", stamp}}}},
      {"automation_run_events",
       {{{"run_id", "run-unreal-01"},
         {"sequence", 0},
         {"event_type", "progress"},
         {"event", {{"action", "start"}}},
         {"created_at", stamp}}}},
  };
}

class SearchBackupTest : public KeyedServerTest {
 protected:
  // The export of the empty workspace with the given tables filled in.
  json document_with(const json& tables) {
    // Starting from a live export supplies the top-level fields and the tables that the caller
    // does not list; an import with a missing table is refused. After an earlier import, those
    // unlisted tables carry the current rows, not empty ones.
    auto document = exported();
    for (const auto& [name, rows] : tables.items()) document["tables"][name] = rows;
    return document;
  }
  HttpResult import(const json& document) {
    return send("POST", "/api/settings/import", document.dump(), bearer(key));
  }
  // The query goes into the URL as it is, so callers must percent-encode it: "tech%20art" asks for
  // "tech art".
  json search(const std::string& query) {
    auto answer = get_as(key, "/api/search?q=" + query);
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json()["results"];
  }
};

TEST_F(SearchBackupTest, ExportImportRoundTripKeepsEveryRow) {
  // Taken before the profile is saved, so its user_profile table is empty and importing it must
  // wipe the saved name. The stored credential is in no table of the document and must stay.
  auto document = document_with(sample_tables());
  ASSERT_EQ(send_as(key, "PUT", "/api/user/profile", {{"name", "Sam"}}).status, 200);
  ASSERT_EQ(
      send_as(key, "PUT", "/api/settings/api-keys", {{"openaiApiKey", "sk-keep-me-123"}}).status,
      200);
  auto imported = import(document);
  ASSERT_EQ(imported.status, 200) << imported.body;
  EXPECT_EQ(imported.json()["tables"]["jobs"], 3);

  auto backup = get_as(key, "/api/settings/export");
  ASSERT_EQ(backup.status, 200);
  EXPECT_NE(backup.header("content-disposition").find("kor-workspace-backup-"), std::string::npos);
  const auto first = backup.json();
  EXPECT_EQ(first["version"], "1");
  EXPECT_FALSE(first["exportedAt"].get<std::string>().empty());
  EXPECT_EQ(first["tables"]["jobs"].size(), 3u);
  // SQLite has no boolean type, so the flag must be turned back into JSON true; the number 1 would
  // not compare equal. 80.5 has an exact binary form, so plain equality works. The nested skills
  // show that a data cell comes back as JSON, not as a string.
  EXPECT_EQ(first["tables"]["jobs"][0]["remote"], true);
  EXPECT_EQ(first["tables"]["skill_mappings"][0]["confidence"], 80.5);
  EXPECT_EQ(first["tables"]["resumes"][0]["data"]["skills"]["technical"], json({"Unreal"}));
  EXPECT_EQ(first["tables"]["user_profile"], json::array());  // replaced by the import
  EXPECT_EQ(backup.body.find("sk-keep-me-123"), std::string::npos);
  EXPECT_FALSE(first["tables"].contains("api_keys"));
  EXPECT_FALSE(first["tables"].contains("secrets"));

  // Importing the export again changes nothing.
  ASSERT_EQ(import(first).status, 200);
  // exportedAt differs from one export to the next. With it removed from both, the rest must be
  // equal, row order included.
  auto second = exported();
  second.erase("exportedAt");
  auto expected = first;
  expected.erase("exportedAt");
  EXPECT_EQ(second, expected);

  // Keys and credentials outlive imports.
  EXPECT_EQ(get_as(key, "/api/settings").json()["hasOpenaiKey"], true);
  // The sample has one saved job and one completed interview, so the average is that interview's
  // own score, 82.0.
  const auto stats = get_as(key, "/api/stats/dashboard").json()["data"];
  EXPECT_EQ(stats["jobs"]["saved"], 1);
  EXPECT_EQ(stats["interviews"]["averageScore"], 82.0);
}

TEST_F(SearchBackupTest, ACorruptImportChangesNothing) {
  ASSERT_EQ(import(document_with(sample_tables())).status, 200);
  const auto before = exported()["tables"];
  // Each call edits its own new document, so a case carries just its one change. The workspace is
  // already filled, which gives a refused import rows that it could damage.
  auto with = [&](const std::function<void(json&)>& change) {
    auto document = document_with(sample_tables());
    change(document);
    return document;
  };
  // All cases answer 400, so message_part ties each refusal to its cause. Places are written as
  // table, row from zero and column: a number in the title of job-2 gives "tables.jobs[1].title".
  // A duplicate id or a dangling reference names just the row. Giving job-2 the id "job-1" also
  // leaves app-1 without its job, yet the message must name the jobs row.
  const struct {
    const char* name;
    json document;
    const char* message_part;
  } cases[] = {
      {"not an object", json::array(), "not a Korvane"},
      {"foreign format", with([](json& d) { d["format"] = "other-app"; }), "not a Korvane"},
      {"unknown version", with([](json& d) { d["version"] = 2; }), "version"},
      {"no timestamp", with([](json& d) { d.erase("exportedAt"); }), "exportedAt"},
      {"newer schema", with([](json& d) { d["schemaVersion"] = 999; }), "newer"},
      {"missing table", with([](json& d) { d["tables"].erase("resumes"); }), "tables.resumes"},
      {"unknown table", with([](json& d) { d["tables"]["api_keys"] = json::array(); }),
       "tables.api_keys"},
      {"wrong cell type", with([](json& d) { d["tables"]["jobs"][1]["title"] = 5; }),
       "tables.jobs[1].title"},
      {"unknown column", with([](json& d) { d["tables"]["jobs"][0]["salary"] = "lots"; }),
       "tables.jobs[0].salary"},
      {"missing column", with([](json& d) { d["tables"]["jobs"][2].erase("company"); }),
       "tables.jobs[2].company"},
      {"dangling reference",
       with([](json& d) { d["tables"]["saved_jobs"][0]["job_id"] = "job-404"; }),
       "tables.saved_jobs[0]"},
      {"duplicate id", with([](json& d) { d["tables"]["jobs"][1]["id"] = "job-1"; }),
       "tables.jobs[1]"},
      {"bad status", with([](json& d) { d["tables"]["automation_runs"][0]["status"] = "done"; }),
       "tables.automation_runs[0]"},
  };
  for (const auto& c : cases) {
    auto answer = import(c.document);
    EXPECT_EQ(answer.status, 400) << c.name << ": " << answer.body;
    EXPECT_NE(answer.json().value("message", "").find(c.message_part), std::string::npos)
        << c.name << ": " << answer.body;
  }
  // Compared once after all the cases, so a change left behind by any of them shows up here.
  EXPECT_EQ(exported()["tables"], before);
  EXPECT_EQ(send("POST", "/api/settings/import", "{\"tables\":", bearer(key)).status, 400);
  // The index must be intact too: two jobs and one hit from each of six other kinds make 8.
  EXPECT_EQ(search("unreal").size(), 8u);
}

TEST_F(SearchBackupTest, SearchRanksTitleMatchesFirstAndCoversEveryKind) {
  ASSERT_EQ(import(document_with(sample_tables())).status, 200);
  const auto results = search("unreal");
  ASSERT_FALSE(results.empty());
  // job-1 has the word in its title, job-2 only in its description, so the title match must weigh
  // more.
  EXPECT_EQ(results[0]["type"], "jobs");
  EXPECT_EQ(results[0]["id"], "job-1");
  EXPECT_EQ(results[0]["title"], "Unreal Engine Programmer");
  EXPECT_EQ(results[0]["subtitle"], "Epic Games · Remote");
  std::set<std::string> kinds;
  for (const auto& hit : results) {
    kinds.insert(hit["type"].get<std::string>());
    EXPECT_GT(hit["relevance"].get<double>(), 0);
  }
  // Eight hits give seven kinds because two of them are jobs. The skills kind is absent, as sk-1
  // does not contain the word; the "leader" query below covers it.
  EXPECT_EQ(kinds,
            (std::set<std::string>{"jobs", "studios", "resumes", "cover-letters",
                                   "portfolio-projects", "interview-sessions", "automation-runs"}));
  for (std::size_t i = 1; i < results.size(); ++i) {
    EXPECT_GE(results[i - 1]["relevance"].get<double>(), results[i]["relevance"].get<double>());
  }

  // An empty first_type marks a query that must find nothing. "tech%20art" finds "Technical
  // Artist" by the beginnings of both words, and "shaders" occurs only in the description of
  // job-2. %C3%A9 is an accented e in UTF-8; the studio must come first there, although other rows
  // mention the same name.
  static const struct {
    const char* query;
    const char* first_type;
    const char* first_id;
  } cases[] = {
      {"leader", "skills", "sk-1"},
      {"shaders", "jobs", "job-2"},
      {"gamejam", "portfolio-projects", "pp-1"},
      {"tech%20art", "jobs", "job-2"},
      {"%C3%A9pic", "studios", "st-epic"},  // accents do not matter
      {"zzqq", "", ""},                     // no match: empty, not an error
  };
  for (const auto& c : cases) {
    const auto hits = search(c.query);
    if (std::string(c.first_type).empty()) {
      EXPECT_TRUE(hits.empty()) << c.query;
      continue;
    }
    ASSERT_FALSE(hits.empty()) << c.query;
    EXPECT_EQ(hits[0]["type"], c.first_type) << c.query;
    EXPECT_EQ(hits[0]["id"], c.first_id) << c.query;
    EXPECT_FALSE(hits[0]["snippet"].get<std::string>().empty()) << c.query;
  }

  // Query syntax typed by a user is plain text, never an FTS5 error.
  for (const char* raw : {"%22unreal", "unreal%20OR%20-x*", "NEAR(a%20b)", "title%3Aepic", "*"}) {
    // Decoded, these are an unclosed quote, an OR with a minus and a star, a NEAR group, a column
    // filter and a lone star. Only the status counts; the hits may be empty.
    EXPECT_EQ(get_as(key, std::string("/api/search?q=") + raw).status, 200) << raw;
  }
  // A missing q or a limit of zero is a bad request, while a query that matches nothing gets 200
  // and an empty list.
  EXPECT_EQ(get_as(key, "/api/search").status, 400);
  EXPECT_EQ(get_as(key, "/api/search?q=unreal&limit=0").status, 400);
  // A smaller limit gives the head of the same ranking, snippets and all.
  const auto head = get_as(key, "/api/search?q=unreal&limit=2").json()["results"];
  ASSERT_EQ(head.size(), 2u);
  EXPECT_EQ(head[0], results[0]);
  EXPECT_EQ(head[1], results[1]);
}

TEST_F(SearchBackupTest, IndexFollowsEveryChange) {
  ASSERT_EQ(import(document_with(sample_tables())).status, 200);
  auto tables = sample_tables();
  // The title was the one place where job-1's own row held "unreal", and its studio's data is
  // emptied as well. A hit on job-1 after the second import would come from an index entry left
  // over from the first.
  tables["jobs"][0]["title"] = "Godot Programmer";
  tables["jobs"][0]["data"] = json::object();
  tables["studios"][0]["data"] = json::object();
  ASSERT_EQ(import(document_with(tables)).status, 200);
  for (const auto& hit : search("unreal")) EXPECT_NE(hit["id"], "job-1");
  EXPECT_EQ(search("godot")[0]["id"], "job-1");
  // Answers are kept between writes; one through another connection is seen as well.
  EXPECT_FALSE(search("godot")[0].contains("archived"));
  // The search just before makes the server keep an answer for "godot". This write goes past the
  // routes, so the next search passes only if the server notices the change by itself.
  exec_sql("UPDATE jobs SET archived_at = '2030-01-01T00:00:00.000Z' WHERE id = 'job-1'");
  EXPECT_EQ(search("godot")[0]["archived"], true);
}

TEST_F(SearchBackupTest, AutocompleteSuggestsDistinctTitles) {
  auto tables = sample_tables();
  auto duplicate = tables["jobs"][2];
  // The import refuses duplicate ids, so the copy needs its own; the title stays the same and is
  // now shared by two jobs.
  duplicate["id"] = "job-4";
  duplicate["company"] = "Rovio";
  tables["jobs"].push_back(duplicate);
  ASSERT_EQ(import(document_with(tables)).status, 200);
  auto answer = get_as(key, "/api/search/autocomplete?prefix=gam");
  ASSERT_EQ(answer.status, 200);
  const auto suggestions = answer.json();
  ASSERT_TRUE(suggestions.is_array());
  std::vector<std::string> texts;
  for (const auto& suggestion : suggestions) texts.push_back(suggestion["text"]);
  // One suggestion must stand for both jobs. The prefix was sent in lower case, so matching
  // ignores case while the text keeps its capitals.
  EXPECT_EQ(std::ranges::count(texts, "Game Designer"), 1);
  EXPECT_NE(std::ranges::find(texts, "Gamejam shooter"), texts.end());
  EXPECT_NE(std::ranges::find(texts, "Gameplay resume"), texts.end());
  // The prefix must begin a word, at the start of the text or after a space; a match inside a word
  // fails.
  for (const auto& text : texts) {
    EXPECT_TRUE(text.starts_with("Gam") || text.find(" Gam") != std::string::npos) << text;
  }
  EXPECT_EQ(get_as(key, "/api/search/autocomplete?prefix=zzzz").json(), json::array());
  EXPECT_EQ(get_as(key, "/api/search/autocomplete").status, 400);
}

TEST_F(SearchBackupTest, ApiDocumentListsEveryRoute) {
  auto answer = get_as(key, "/api/docs/api/json");
  ASSERT_EQ(answer.status, 200);
  const auto document = answer.json();
  EXPECT_EQ(document["openapi"], "3.0.3");
  static const struct {
    const char* path;
    const char* method;
    const char* operation_id;
  } expected[] = {
      {"/api/health", "get", "getHealth"},
      {"/api/auth/status", "get", "authStatus"},
      {"/api/auth/init", "post", "authInit"},
      {"/api/auth/rotate", "post", "authRotate"},
      {"/api/settings", "put", "updateSettings"},
      {"/api/settings/test-api-key", "post", "testApiKey"},
      {"/api/settings/import", "post", "importWorkspace"},
      {"/api/user/profile", "put", "updateUserProfile"},
      {"/api/stats/career", "get", "statsCareer"},
      {"/api/search", "get", "search"},
      {"/api/docs/api/json", "get", "apiDocsJson"},
  };
  for (const auto& e : expected) {
    const auto& operation = document["paths"][e.path][e.method];
    ASSERT_TRUE(operation.is_object()) << e.path;
    EXPECT_EQ(operation["operationId"], e.operation_id) << e.path;
    EXPECT_FALSE(operation["summary"].get<std::string>().empty()) << e.path;
    EXPECT_EQ(operation["tags"].size(), 1u) << e.path;
  }
  EXPECT_EQ(document["paths"]["/api/settings"]["put"]["requestBody"]["content"]["application/json"]
                    ["example"]["theme"],
            "business");
  EXPECT_EQ(document["paths"]["/api/search"]["get"]["parameters"][0]["name"], "q");
  EXPECT_EQ(document["paths"]["/api/search"]["get"]["parameters"][0]["in"], "query");
  // In OpenAPI an empty security list on an operation lifts any global requirement, so health is
  // documented as callable without a key.
  EXPECT_EQ(document["paths"]["/api/health"]["get"]["security"], json::array());

  // Every documented operation answers something other than 404 or 405.
  for (const auto& [path, item] : document["paths"].items()) {
    for (const auto& [method, operation] : item.items()) {
      // Paths with a {parameter} and methods other than GET are skipped, so the loop needs no ids
      // or bodies.
      if (path.find('{') != std::string::npos || method != "get") continue;
      // The two search routes answer 400 without their parameter, so one is added. Any status but
      // 404 or 405 passes: this shows that a documented route exists, not that it succeeds.
      const auto status = get_as(key, path + (path == "/api/search" ? "?q=x" : "") +
                                          (path == "/api/search/autocomplete" ? "?prefix=x" : ""))
                              .status;
      EXPECT_TRUE(status != 404 && status != 405) << path;
    }
  }
  auto page = get_as(key, "/api/docs/api");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.header("content-type").find("text/html"), std::string::npos);
  EXPECT_NE(page.body.find("/api/docs/api/json"), std::string::npos);
}

}  // namespace
}  // namespace korvane::server::testing
