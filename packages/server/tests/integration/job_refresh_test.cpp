/*
 * Refreshes the job catalogue from fake job boards and checks the report, the stored jobs, the
 * studios made from them and the refusals. One HTTP server plays the boards, each under its own
 * path prefix, and the provider settings steer the server's requests to those prefixes. A test
 * therefore stores settings first, then refreshes, then reads back jobs or the recorded requests.
 * The expected counts follow from the page and result limits in providers(), so a change to those
 * settings or to the fake boards changes the numbers in several tests.
 */
#include <algorithm>
#include <thread>

#include "scrapers/gaming_portals.hpp"
#include "support/fixture_http_server.hpp"
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

// The id doubles as the day in updated_at, so it has to stay between 1 and 9 to give a valid date:
// id 1 gives 2030-01-01.
json greenhouse_job(int id, const std::string& title, const std::string& location,
                    const std::string& content) {
  return {{"id", id},
          {"title", title},
          {"location", {{"name", location}}},
          {"absolute_url", "https://boards.greenhouse.io/riot/jobs/" + std::to_string(id)},
          {"content", content},
          {"updated_at", "2030-01-0" + std::to_string(id) + "T10:00:00-05:00"},
          {"departments", {{{"name", "Engineering"}}}}};
}

// Posting 1 is the one hybrid job and the one the tests look at closely. Its requirement arrives
// as an HTML list item and is expected back as bare text.
json lever_posting(int n) {
  return {
      {"id", "lever-" + std::to_string(n)},
      {"text", "Level Designer " + std::to_string(n)},
      {"categories", {{"location", "Helsinki"}, {"team", "Design"}, {"commitment", "Contract"}}},
      {"descriptionPlain", "Design levels for a mobile puzzle game."},
      {"lists", {{{"text", "Requirements"}, {"content", "<li>3 years of level design</li>"}}}},
      {"hostedUrl", "https://jobs.lever.co/supercell/" + std::to_string(n)},
      {"createdAt", 1893456000000 + n},
      {"workplaceType", n == 1 ? "hybrid" : "on-site"}};
}

// Answers like the public job boards, each under its own path prefix.
FixtureAnswer job_boards(const FixtureRequest& request, std::string& changed_description,
                         int lever_postings) {
  const auto path = request.path();
  const auto& target = request.target;
  if (path == "/gh/v1/boards/riotgames/jobs") {
    // Five jobs, one a page; the settings allow two pages.
    const int page = target.find("page=") == std::string::npos
                         ? 1
                         : std::stoi(target.substr(target.find("page=") + 5));
    // Page 1 carries the text that a test can change. The later pages have a fixed one with its
    // tags escaped as entities, so the server has to unescape before it can strip them. The page
    // number becomes the job id, so each page brings a new job.
    const json jobs = page == 1
                          ? json::array({greenhouse_job(1, "Senior Gameplay Programmer",
                                                        "Los Angeles, CA", changed_description)})
                          : json::array({greenhouse_job(
                                page, "Gameplay Programmer " + std::to_string(page), "Remote - US",
                                "&lt;p&gt;Ship PC and console features&lt;/p&gt;")});
    // The total stays at 5 on each page: with one job a page, it tells the reader that there is
    // more to fetch.
    return {.body = json{{"jobs", jobs}, {"meta", {{"total", 5}}}}.dump()};
  }
  if (path == "/lever/v0/postings/supercell") {
    // Pages of at most `limit` postings, like Lever.
    json postings = json::array();
    const int skip = std::stoi(target.substr(target.find("skip=") + 5));
    const int limit = std::stoi(target.substr(target.find("limit=") + 6));
    // With 150 postings, skip=0 and limit=100 give 1 to 100, and skip=100 gives 101 to 150. Past
    // the end the loop does not run and the answer is an empty array.
    for (int n = skip + 1; n <= std::min(skip + limit, lever_postings); ++n) {
      postings.push_back(lever_posting(n));
    }
    return {.body = postings.dump()};
  }
  if (path == "/recruitee/ember/api/offers") {
    // The platform is named in the description alone ("VR titles"), and city and country come
    // apart: the test expects the platform "VR" and the location "Warsaw, Poland".
    return {.body = json{{"offers",
                          {{{"id", 77},
                            {"title", "Junior Technical Artist"},
                            {"company_name", "Ember Games"},
                            {"city", "Warsaw"},
                            {"country", "Poland"},
                            {"remote", false},
                            {"description", "<p>Shaders in Unity for VR titles.</p>"},
                            {"careers_url", "https://ember.recruitee.com/o/tech-artist"},
                            {"published_at", "2030-01-05 09:00:00 UTC"},
                            {"employment_type_code", "fulltime"}}}}}
                        .dump()};
  }
  if (path == "/recruitee/broken/api/offers") return {.status = 500, .body = "{}"};
  if (path == "/workable/api/v3/accounts/northwind/jobs") {
    return {.body = json{{"total", 1},
                         {"results",
                          {{{"shortcode", "ABC123"},
                            {"title", "Producer"},
                            {"remote", true},
                            {"location", {{"city", "Stockholm"}, {"country", "Sweden"}}},
                            {"published", "2030-01-04T00:00:00.000Z"},
                            {"type", "full"}}}}}
                        .dump()};
  }
  if (path == "/ashby/api/non-user-graphql") {
    // The posting names its team by id, so "t1" has to be looked up in teams to give the tag
    // "Audio".
    return {.body = json{{"data",
                          {{"jobBoard",
                            {{"teams", {{{"id", "t1"}, {"name", "Audio"}}}},
                             {"jobPostings",
                              {{{"id", "a-1"},
                                {"title", "Sound Designer"},
                                {"teamId", "t1"},
                                {"locationName", "Austin, TX"},
                                {"employmentType", "FullTime"},
                                {"workplaceType", "Hybrid"}}}}}}}}}
                        .dump()};
  }
  if (path == "/smartrecruiters/v1/companies/ubisoft/postings") {
    // The company here is "Ubisoft", but the board's entry in the settings has an empty name that
    // falls back to its token, and the stored job shows "ubisoft": the settings win over the
    // answer.
    return {.body =
                json{{"totalFound", 1},
                     {"content",
                      {{{"id", "sr-9"},
                        {"name", "QA Tester"},
                        {"company", {{"name", "Ubisoft"}}},
                        {"location", {{"city", "Montreal"}, {"country", "ca"}, {"remote", false}}},
                        {"experienceLevel", {{"id", "entry_level"}}},
                        {"releasedDate", "2030-01-03T08:00:00.000Z"}}}}}
                    .dump()};
  }
  if (path == "/teamtailor/v1/jobs") {
    // No location is given; the remote status "fully" is what leads to the location "Remote".
    return {.body = json{{"data",
                          {{{"id", "tt-5"},
                            {"attributes",
                             {{"title", "Community Manager"},
                              {"body", "<p>Grow our Discord.</p>"},
                              {"remote-status", "fully"},
                              {"created-at", "2030-01-02T00:00:00Z"}}},
                            {"links", {{"careersite-job-url", "https://career.example/jobs/5"}}}}}},
                         {"links", json::object()}}
                        .dump()};
  }
  if (path == "/workday/wday/cxs/lantern/jobs") {
    return {.body = json{{"total", 1},
                         {"jobPostings",
                          {{{"title", "Principal Engine Programmer"},
                            {"externalPath", "/job/Tokyo/Engine_R1"},
                            {"locationsText", "Tokyo"},
                            {"bulletFields", {"R1"}}}}}}
                        .dump()};
  }
  if (path == "/slow/v0/postings/slow") {
    return {.body = "[]", .delay = std::chrono::milliseconds(3000)};
  }
  return {.status = 404, .body = R"({"error":"no such board"})"};
}

// Holds the fake boards and the values they answer with. SetUp() leaves the provider settings
// alone, so a test stores its own before it refreshes.
class JobRefreshTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
  }

  // The gaming portals are real sites: these tests never reach them.
  static json portals_switched_off() {
    json portals = json::array();
    // Each known portal is listed and switched off. The .invalid domain is reserved and does not
    // resolve, so no real site would be reached even if the switch were ignored.
    for (const auto id : gaming_portal_ids) {
      portals.push_back({{"id", id},
                         {"name", id},
                         {"source", id},
                         {"fallbackUrl", "https://" + std::string(id) + ".invalid/jobs"},
                         {"enabled", false}});
    }
    return portals;
  }

  json providers(int timeout_ms = 2000) const {
    const auto dead = "http://127.0.0.1:" + std::to_string(dead_port);
    // Riot Games is in both greenhouseBoards and companyBoards, which gives the duplicates that
    // the tests count. Lever has two addresses as well: leverApiBaseUrl leads to the fake, the
    // company-board template to a closed port, so "supercell" answers while "offline" cannot be
    // reached. The limits that shape the counts are two Greenhouse pages and four jobs per company
    // board.
    return {
        {"providerTimeoutMs", timeout_ms},
        {"companyBoardResultLimit", 4},
        {"gamingPortals", portals_switched_off()},
        {"greenhouseApiBaseUrl", boards.url("/gh")},
        {"greenhouseMaxPages", 2},
        {"greenhouseBoards",
         {{{"board", "riotgames"}, {"company", "Riot Games"}, {"enabled", true}},
          {{"board", "disabled"}, {"company", "Off"}, {"enabled", false}}}},
        {"leverApiBaseUrl", boards.url("/lever/v0/postings")},
        {"leverMaxPages", 5},
        {"leverCompanies", {{{"slug", "supercell"}, {"company", "Supercell"}, {"enabled", true}}}},
        {"companyBoardApiTemplates",
         {{"greenhouse", boards.url("/gh/v1/boards/{token}/jobs?content=true")},
          {"lever", dead + "/v0/postings/{token}?mode=json"},
          {"recruitee", boards.url("/recruitee/{token}/api/offers")},
          {"workable", boards.url("/workable/api/v3/accounts/{token}/jobs")},
          {"ashby", boards.url("/ashby/api/non-user-graphql?organizationSlug={token}")},
          {"smartrecruiters", boards.url("/smartrecruiters/v1/companies/{token}/postings")},
          {"teamtailor", boards.url("/teamtailor/v1/jobs?filter[company]={token}")},
          {"workday", boards.url("/workday/wday/cxs/{token}/jobs")}}},
        {"companyBoards",
         {board("Riot Games", "riotgames", "greenhouse", 1), board("Down", "offline", "lever", 900),
          board("Broken", "broken", "recruitee", 5), board("Ember", "ember", "recruitee", 5),
          board("Northwind", "northwind", "workable", 5),
          board("Resonance", "resonance", "ashby", 5), board("", "ubisoft", "smartrecruiters", 5),
          board("Pixel Harbor", "pixelharbor", "teamtailor", 5),
          board("Lantern", "lantern", "workday", 5)}}};
  }
  static json board(const std::string& name, const std::string& token, const std::string& type,
                    int priority) {
    json entry{{"name", name.empty() ? token : name},
               {"token", token},
               {"type", type},
               {"enabled", true},
               {"priority", priority}};
    return entry;
  }
  HttpResult put_providers(const json& value) {
    return send_as(key, "PUT", "/api/settings",
                   {{"automationSettings", {{"jobProviders", value}}}});
  }
  // Returns once the refresh is over, with the report as its body, which is why the timeout test
  // needs a thread to send a second one meanwhile.
  HttpResult refresh() { return send("POST", "/api/jobs/refresh", "", bearer(key)); }
  json job(const std::string& id) { return get_as(key, "/api/jobs/" + id).json(); }
  // Finds the first entry for a token. "riotgames" has two, so a test that wants both walks the
  // list itself. With no match the result is null, and a status read from it equals neither "ok"
  // nor "error".
  json source(const json& report, const std::string& token) {
    for (const auto& entry : report["sources"]) {
      if (entry["token"] == token) return entry;
    }
    return {};
  }
  std::vector<std::string> request_targets(const std::string& prefix) {
    std::vector<std::string> targets;
    for (const auto& request : boards.requests()) {
      if (request.target.starts_with(prefix)) targets.push_back(request.target);
    }
    return targets;
  }

  std::string key;
  std::string description = "<p>Build combat in <b>Unreal Engine</b> with C++ for PC.</p>";
  // The handler looks at description and lever_postings on each request, so an assignment between
  // two refreshes is enough to change what a board answers.
  FixtureHttpServer boards{
      [this](const FixtureRequest& request) {
        return job_boards(request, description, lever_postings);
      }};
  int lever_postings = 6;
  std::uint16_t dead_port = closed_loopback_port();
};

TEST_F(JobRefreshTest, ReadsEveryBoardAndReportsTheOneDown) {
  ASSERT_EQ(put_providers(providers()).status, 200);
  const auto answer = refresh();
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto report = answer.json();

  EXPECT_EQ(source(report, "riotgames")["status"], "ok");
  EXPECT_EQ(source(report, "supercell")["fetched"], 6);
  EXPECT_EQ(source(report, "offline")["status"], "error");
  EXPECT_NE(source(report, "offline")["error"].get<std::string>().find("could not be reached"),
            std::string::npos);
  EXPECT_EQ(source(report, "broken")["status"], "error");
  EXPECT_NE(source(report, "broken")["error"].get<std::string>().find("HTTP 500"),
            std::string::npos);
  for (const char* token :
       {"ember", "northwind", "resonance", "ubisoft", "pixelharbor", "lantern"}) {
    EXPECT_EQ(source(report, token)["status"], "ok") << token;
    EXPECT_EQ(source(report, token)["fetched"], 1) << token;
  }
  // Two pages as a Greenhouse board (its page limit), four as a company board (the result
  // limit); the first two jobs come twice and are kept once. Boards are read in parallel, so
  // only the set of requests is certain, not their order.
  const std::string riot_board = "/gh/v1/boards/riotgames/jobs?content=true";
  auto riot_requests = request_targets("/gh/v1/boards/riotgames/jobs");
  std::ranges::sort(riot_requests);
  EXPECT_EQ(riot_requests,
            (std::vector<std::string>{riot_board, riot_board, riot_board + "&page=2",
                                      riot_board + "&page=2", riot_board + "&page=3",
                                      riot_board + "&page=4"}));
  // Six postings are fewer than the 100 asked for, so the reader knows that there is no second
  // page.
  EXPECT_EQ(request_targets("/lever/"),
            (std::vector<std::string>{"/lever/v0/postings/supercell?mode=json&skip=0&limit=100"}));
  // 2 jobs from the Greenhouse board, 6 from Lever, 4 from Riot's company board and 1 each from
  // six others make 18; taking off the 2 duplicates leaves 16.
  EXPECT_EQ(report["duplicates"], 2);
  EXPECT_EQ(report["inserted"], 16);
  EXPECT_EQ(get_as(key, "/api/jobs").json()["jobs"].size(), 16u);

  const auto riot = job("greenhouse-riotgames-1");
  EXPECT_EQ(riot["company"], "Riot Games");
  // Studio type, level, technologies and platforms are all derived: the board sends no field for
  // any of them.
  EXPECT_EQ(riot["studioType"], "AAA");
  EXPECT_EQ(riot["experienceLevel"], "senior");
  EXPECT_EQ(riot["description"], "Build combat in Unreal Engine with C++ for PC.");
  EXPECT_EQ(riot["technologies"], json({"Unreal Engine", "C++"}));
  EXPECT_EQ(riot["platforms"], json({"PC"}));
  // The board sent 10:00 at five hours behind UTC, which is stored as 15:00 UTC.
  EXPECT_EQ(riot["postedDate"], "2030-01-01T15:00:00.000Z");
  EXPECT_EQ(riot["tags"][0], "Engineering");
  EXPECT_EQ(job("greenhouse-riotgames-2")["remote"], true);
  EXPECT_EQ(job("greenhouse-riotgames-2")["platforms"], json({"PC", "Console"}));
  const auto lever = job("lever-supercell-lever-1");
  EXPECT_EQ(lever["studioType"], "Mobile");
  EXPECT_EQ(lever["type"], "contract");
  EXPECT_EQ(lever["hybrid"], true);
  EXPECT_EQ(lever["requirements"], json({"3 years of level design"}));
  EXPECT_EQ(lever["gameGenres"], json({"Puzzle"}));
  EXPECT_EQ(job("recruitee-ember-77")["location"], "Warsaw, Poland");
  EXPECT_EQ(job("recruitee-ember-77")["platforms"], json({"VR"}));
  EXPECT_EQ(job("workable-northwind-abc123")["remote"], true);
  EXPECT_EQ(job("ashby-resonance-a-1")["tags"][0], "Audio");
  EXPECT_EQ(job("smartrecruiters-ubisoft-sr-9")["experienceLevel"], "entry");
  EXPECT_EQ(job("smartrecruiters-ubisoft-sr-9")["company"], "ubisoft");
  EXPECT_EQ(job("teamtailor-pixelharbor-tt-5")["location"], "Remote");
  EXPECT_EQ(job("workday-lantern-r1")["experienceLevel"], "principal");

  // Both flags start as false, so a board that was not asked at all fails the test too.
  bool workable_posted = false;
  bool ashby_named = false;
  for (const auto& request : boards.requests()) {
    if (request.path() == "/workable/api/v3/accounts/northwind/jobs") {
      // The fake answers whatever the method is, so a wrong one shows up only in the recorded
      // request.
      workable_posted = request.method == "POST";
    }
    if (request.path() == "/ashby/api/non-user-graphql") {
      // The token has to be in the GraphQL variables as well as in the query string; the fake
      // would not notice if it were missing.
      ashby_named =
          json::parse(request.body)["variables"]["organizationHostedJobsPageName"] == "resonance";
    }
  }
  EXPECT_TRUE(workable_posted);
  EXPECT_TRUE(ashby_named);
}

TEST_F(JobRefreshTest, EachSourceKeepsToItsOwnLimits) {
  // The result limit is the company boards'; Greenhouse and Lever stop at their page limits.
  lever_postings = 150;
  // Riot Games is still read in two ways, now under opposite limits: five pages for the Greenhouse
  // board, two jobs for the company board.
  json limits = providers();
  limits["companyBoardResultLimit"] = 2;
  limits["greenhouseMaxPages"] = 5;
  limits["leverMaxPages"] = 2;
  limits["companyBoards"] = {board("Riot Games", "riotgames", "greenhouse", 1)};
  ASSERT_EQ(put_providers(limits).status, 200);
  auto report = refresh().json();
  // Two pages of at most 100 give 100 and 50. With one page allowed, the second refresh below
  // stops at 100.
  EXPECT_EQ(source(report, "supercell")["fetched"], 150);
  EXPECT_EQ(source(report, "supercell")["pages"], 2);
  std::vector<json> riot;
  for (const auto& entry : report["sources"]) {
    if (entry["token"] == "riotgames") riot.push_back(entry);
  }
  // The Greenhouse entry comes first in the report although the boards are read in parallel; the
  // indexes below rely on that order.
  ASSERT_EQ(riot.size(), 2u);
  EXPECT_EQ(riot[0]["fetched"], 5);  // the Greenhouse board: all five pages
  EXPECT_EQ(riot[1]["fetched"], 2);  // the company board: its result limit

  limits["leverMaxPages"] = 1;
  ASSERT_EQ(put_providers(limits).status, 200);
  report = refresh().json();
  EXPECT_EQ(source(report, "supercell")["fetched"], 100);
}

TEST_F(JobRefreshTest, RefreshKeepsSavedAndAppliedJobsAndUpdatesInPlace) {
  ASSERT_EQ(put_providers(providers()).status, 200);
  ASSERT_EQ(refresh().status, 200);
  ASSERT_EQ(send_as(key, "POST", "/api/jobs/save", {{"jobId", "greenhouse-riotgames-1"}}).status,
            200);
  ASSERT_EQ(send_as(key, "POST", "/api/jobs/apply",
                    {{"jobId", "greenhouse-riotgames-1"}, {"notes", "Dream job"}})
                .status,
            200);

  // Job 1 alone uses this text, so one update is expected. It arrives twice, from both Riot Games
  // entries, and still counts once.
  description = "<p>Build combat and traversal in Unreal Engine.</p>";
  const auto again = refresh().json();
  EXPECT_EQ(again["inserted"], 0);
  EXPECT_EQ(again["updated"], 1);
  EXPECT_EQ(get_as(key, "/api/jobs").json()["jobs"].size(), 16u);
  EXPECT_EQ(job("greenhouse-riotgames-1")["description"],
            "Build combat and traversal in Unreal Engine.");
  // The saved entry shows the job as it is now, not as it was when it was saved.
  const auto saved = get_as(key, "/api/jobs/saved").json();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["job"]["description"], "Build combat and traversal in Unreal Engine.");
  EXPECT_EQ(get_as(key, "/api/jobs/applications").json()[0]["notes"], "Dream job");
}

TEST_F(JobRefreshTest, CompaniesOfFetchedJobsBecomeStudios) {
  ASSERT_EQ(put_providers(providers()).status, 200);
  // One for each company that sent jobs: Riot Games, Supercell, Ember, Northwind, Resonance,
  // ubisoft, Pixel Harbor and Lantern. "Down" and "Broken" sent none, so they get no studio.
  ASSERT_EQ(refresh().json()["studiosCreated"], 8);
  const auto riot = get_as(key, "/api/studios/studio-riot-games").json();
  EXPECT_EQ(riot["type"], "AAA");
  EXPECT_EQ(riot["openJobs"], 4);
  // One of the four jobs is in Los Angeles and three say "Remote - US"; the studio takes the
  // actual place.
  EXPECT_EQ(riot["location"], "Los Angeles, CA");
  EXPECT_EQ(riot["origin"], "jobs");
  EXPECT_EQ(job("greenhouse-riotgames-1")["studioId"], "studio-riot-games");
  const auto analytics = get_as(key, "/api/studios/analytics").json();
  EXPECT_EQ(analytics["totalStudios"], 8);
  EXPECT_EQ(analytics["byType"]["AAA"], 2);  // Riot Games and Ubisoft
}

TEST_F(JobRefreshTest, FailsOnlyWhenEverySourceFails) {
  json only_down = providers();
  // With these two lists empty and the portals switched off, the two company boards below are the
  // only sources, and both fail.
  only_down["greenhouseBoards"] = json::array();
  only_down["leverCompanies"] = json::array();
  only_down["companyBoards"] = {board("Down", "offline", "lever", 1),
                                board("Bad token", "a/../b", "greenhouse", 1)};
  ASSERT_EQ(put_providers(only_down).status, 200);
  const auto answer = refresh();
  EXPECT_EQ(answer.status, 503);
  const auto message = answer.json()["message"].get<std::string>();
  EXPECT_NE(message.find("lever board 'offline' could not be reached"), std::string::npos);
  // A token that would change what its URL points at is never requested.
  EXPECT_NE(message.find("greenhouse board 'a/../b' has a token"), std::string::npos);
  // /gh is the prefix of the Greenhouse base address and of the company-board template alike, so
  // neither way led to a request.
  EXPECT_TRUE(request_targets("/gh").empty());

  // Having no source at all is not a failure: the answer is 200 with a message, unlike the 503
  // above.
  only_down["companyBoards"] = json::array();
  ASSERT_EQ(put_providers(only_down).status, 200);
  const auto nothing = refresh();
  EXPECT_EQ(nothing.status, 200);
  EXPECT_NE(nothing.json()["message"].get<std::string>().find("No job sources"), std::string::npos);
}

TEST_F(JobRefreshTest, SlowSourceTimesOutAndASecondRefreshWaitsItsTurn) {
  // Leaves one slow Lever company as the only source. The fake answers after 3000 ms and the
  // server gives up after 1500, and since no other source succeeds, the refresh ends in 503.
  json slow = providers(1500);
  slow["greenhouseBoards"] = json::array();
  slow["companyBoards"] = json::array();
  slow["leverApiBaseUrl"] = boards.url("/slow/v0/postings");
  slow["leverCompanies"] = {{{"slug", "slow"}, {"company", "Slow"}, {"enabled", true}}};
  ASSERT_EQ(put_providers(slow).status, 200);
  // Written by the thread and read after join(), so it needs no lock.
  HttpResult first;
  std::thread running([&] { first = refresh(); });
  // Once the slow board is asked, the first refresh is under way.
  for (int waited = 0; request_targets("/slow").empty() && waited < 100; ++waited) {
    // At most 100 waits of 20 ms, two seconds in all, so the test goes on rather than hang if the
    // board is not asked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The second refresh is turned away, not queued. It has to arrive while the first still waits,
  // within the 1500 ms after the slow board was asked.
  EXPECT_EQ(refresh().status, 409);
  running.join();
  EXPECT_EQ(first.status, 503);
  EXPECT_NE(first.json()["message"].get<std::string>().find("no answer within 1500 ms"),
            std::string::npos);
}

// Each change is sent as the whole of jobProviders, and the message has to name the exact field,
// with the index for an entry in a list.
TEST_F(JobRefreshTest, ProviderSettingsAreCheckedByField) {
  static const struct {
    json change;
    const char* field;
  } cases[] = {
      {{{"providerTimeoutMs", 50}}, "jobProviders.providerTimeoutMs"},
      {{{"greenhouseMaxPages", 21}}, "jobProviders.greenhouseMaxPages"},
      {{{"greenhouseApiBaseUrl", "ftp://boards"}}, "jobProviders.greenhouseApiBaseUrl"},
      {{{"greenhouseBoards", {{{"company", "Riot"}}}}}, "jobProviders.greenhouseBoards.0.board"},
      {{{"companyBoards",
         {{{"name", "X"}, {"token", "x"}, {"type", "greenhouse"}, {"priority", 1001}}}}},
       "jobProviders.companyBoards.0.priority"},
      {{{"companyBoards", {{{"name", "X"}, {"token", "x"}, {"type", "bamboo"}}}}},
       "jobProviders.companyBoards.0.type"},
      {{{"companyBoardApiTemplates", {{"greenhouse", "https://x/{token}"}}}},
       "jobProviders.companyBoardApiTemplates.lever"},
      {{{"gamingPortals",
         {{{"id", "hitmarker"},
           {"name", "Hitmarker"},
           {"source", "hitmarker"},
           {"fallbackUrl", "not a url"}}}}},
       "jobProviders.gamingPortals.0.fallbackUrl"},
      {{{"surprise", true}}, "jobProviders.surprise"},
  };
  // A greenhouseBoards entry with a company but no board, for example, must be reported as
  // greenhouseBoards.0.board, and templates that name greenhouse alone as a problem with lever. An
  // unknown key such as "surprise" is refused by name. A timeout of 50 is too small although 1500
  // is accepted above, and a priority of 1001 too large although 900 is accepted.
  for (const auto& c : cases) {
    auto answer = put_providers(c.change);
    EXPECT_EQ(answer.status, 400) << c.change.dump();
    EXPECT_NE(answer.json().value("message", "").find(c.field), std::string::npos)
        << c.change.dump() << " -> " << answer.body;
  }
}

}  // namespace
}  // namespace korvane::server::testing
