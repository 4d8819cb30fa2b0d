/*
 * Scrapes made-up job portals and checks what ends up in the catalogue. A small HTTP server in the
 * fixture plays the portals, with one path prefix for each, and the tests point the portal
 * settings at it before starting a scrape through the API. The pages cover the ways a listing can
 * be read: a feed, JSON-LD, CSS rules that follow pages and details, and a list that a script
 * builds in the browser. The recorded requests are also checked, for the pause between them and
 * for how the scraper names itself.
 */
#include <fstream>

#include "support/fake_provider.hpp"
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

// Titles have the form "role at company" and must be split in two. The first description holds
// escaped markup that has to come out as plain text, and the second item has no publication date.
// Links are absolute, so {base} stands where the address of the test server goes.
constexpr const char* rss_feed = R"xml(<?xml version="1.0"?>
<rss version="2.0"><channel><title>Hitmarker</title>
<item><title>Senior Gameplay Programmer at Riot Games</title><link>{base}/hm/jobs/1</link>
  <description>&lt;p&gt;Build combat in Unreal Engine with C++ for PC.&lt;/p&gt;</description>
  <pubDate>Tue, 10 Jun 2025 09:30:00 GMT</pubDate><guid>hm-1</guid></item>
<item><title>Community Manager at Ember Studio</title><link>{base}/hm/jobs/2</link>
  <description>Talk to players.</description><guid>hm-2</guid></item>
</channel></rss>)xml";

// The links are relative, so this page needs no base address put in. The first job has an
// identifier and an address; the second has neither and is marked as remote instead.
constexpr const char* json_ld_list = R"html(<html><head><title>Grackle</title>
<script type="application/ld+json">{"@type":"ItemList","itemListElement":[
 {"@type":"ListItem","item":{"@type":"JobPosting","title":"Technical Artist","url":"/gr/job/ta",
  "description":"Shaders and tools","hiringOrganization":{"name":"Lantern Interactive"},
  "jobLocation":{"address":{"addressLocality":"Montreal","addressCountry":"CA"}},"identifier":"ta-7"}},
 {"@type":"ListItem","item":{"@type":"JobPosting","title":"Sound Designer","url":"/gr/job/sd",
  "description":"Foley","hiringOrganization":{"name":"Echo Audio"},"jobLocationType":"TELECOMMUTE"}}]}
</script></head><body></body></html>)html";

// The link marked rel="next" leads to the second page, which has no such link, and that ends the
// paging. The producer card on the second page names no company, so the company can only come from
// the job's own page.
constexpr const char* rules_page_1 = R"html(<html><body>
<div class="card"><h3>Level Designer</h3><a class="open" href="/wwi/job/1">Open</a>
  <span class="studio">Pixel Harbor</span><span class="where">Remote</span></div>
<a rel="next" href="/wwi/jobs?page=2">Next</a></body></html>)html";
constexpr const char* rules_page_2 = R"html(<html><body>
<div class="card"><h3>Producer</h3><a class="open" href="/wwi/job/2">Open</a>
  <span class="where">Helsinki</span></div></body></html>)html";
constexpr const char* rules_detail = R"html(<html><head><script type="application/ld+json">
{"@type":"JobPosting","title":"Producer","description":"Run the team's sprints.",
 "hiringOrganization":{"name":"Northwind Games"}}</script></head></html>)html";

// The list exists only once the page's script has run.
constexpr const char* rendered_list = R"html(<html><body><ul id="jobs"></ul><script>
setTimeout(() => {
  for (const [title, company] of [['QA Tester', 'Apex Wheels'], ['Build Engineer', 'Apex Wheels']]) {
    const li = document.createElement('li');
    li.className = 'job';
    li.innerHTML = '<a href="/rgj/job/' + title.length + '">' + title + '</a><i>' + company + '</i>';
    document.getElementById('jobs').appendChild(li);
  }
}, 200);
</script></body></html>)html";

// The studio's details are in JSON-LD, with the address in two parts that are expected to come out
// joined as "Montreal, CA".
constexpr const char* studio_home = R"html(<html><head><script type="application/ld+json">
{"@type":"Organization","name":"Lantern Interactive","description":"Cozy narrative games.",
 "logo":"/logo.png","address":{"addressLocality":"Montreal","addressCountry":"CA"}}</script>
</head></html>)html";

// Replaces each {base} in its own copy of the text; 6 is the length of the placeholder. The search
// starts from the beginning each time, so the base must not contain {base} itself, or the loop
// would never end.
std::string with_base(std::string text, const std::string& base) {
  for (auto at = text.find("{base}"); at != std::string::npos; at = text.find("{base}")) {
    text.replace(at, 6, base);
  }
  return text;
}

// An AI that enriches every job it is shown.
FixtureAnswer enriching_model(const FixtureRequest& request) {
  const auto body = json::parse(request.body);
  // The second message's content is itself JSON in a string, so it has to be parsed a second time
  // to reach the jobs.
  const auto asked = json::parse(body["messages"][1]["content"].get<std::string>());
  json jobs = json::array();
  for (const auto& job : asked["jobs"]) {
    // Each answer repeats the id it was given, which ties it to its job, and puts the title into
    // the summary, so a mix-up between jobs would show in the stored text.
    jobs.push_back({{"id", job["id"]},
                    {"summary", "Suits someone who loves " + job["title"].get<std::string>()},
                    {"interviewFocusAreas", {"Portfolio", "Teamwork", "Tools"}}});
  }
  // The answer travels the same way as the question: the jobs are dumped to a string and placed as
  // the content of one choice.
  const json reply{{"choices", {{{"message", {{"role", "assistant"}, {"content", json{{"jobs", jobs}}.dump()}}}}}}};
  return {.body = reply.dump()};
}

class ScrapeTest : public ServerTest {
 protected:
  // Both rule files must be on disk before the server starts. Each stream is a temporary that
  // closes at the end of its statement, so the file is complete by then. The first set of rules
  // reads plain HTML, follows next links and waits 300 ms between requests; the second needs a
  // browser, waits for li.job to appear and does not open the job pages.
  void SetUp() override {
    std::ofstream(temp.path() / "workwithindies.json") << json{
        {"items", {{"css", "div.card"}}},
        {"fields",
         {{"title", {{"css", "h3"}}},
          {"url", {{"css", "a.open"}, {"attr", "href"}}},
          {"company", {{"css", ".studio"}}},
          {"location", {{"css", ".where"}}}}},
        {"nextPage", {{"css", "a[rel=next]"}}},
        {"delayMs", 300}};
    std::ofstream(temp.path() / "remotegamejobs.json") << json{
        {"render", "browser"},
        {"waitFor", "li.job"},
        {"items", {{"css", "li.job"}}},
        {"fields", {{"title", {{"css", "a"}}}, {"url", {{"css", "a"}, {"attr", "href"}}}, {"company", {{"css", "i"}}}}},
        {"followDetails", false},
        {"delayMs", 0}};
    start_server({{"KOR_SCRAPER_DIR", temp.path().string()}});
    key = mint_key();
  }

  // Answers for all the portals, chosen by path. Paths it does not know get an empty 404, among
  // them the job links in the feed and in the JSON-LD list.
  FixtureAnswer site(const FixtureRequest& request) {
    const auto path = request.path();
    const auto base = sites.url();
    if (path == "/hm/feed.xml") return {.body = with_base(rss_feed, base), .content_type = "application/rss+xml"};
    if (path == "/gr/jobs") return {.body = json_ld_list, .content_type = "text/html"};
    if (path == "/wwi/jobs") {
      // Both list pages share one path and differ only in the query, so the whole target is
      // searched for page=2.
      return {.body = request.target.find("page=2") == std::string::npos ? rules_page_1 : rules_page_2,
              .content_type = "text/html"};
    }
    if (path == "/wwi/job/2") return {.body = rules_detail, .content_type = "text/html"};
    // A job page without JSON-LD: the request succeeds but offers no structured data, so the card
    // from the list has to be enough.
    if (path == "/wwi/job/1") return {.body = "<html><body>Level Designer at Pixel Harbor</body></html>", .content_type = "text/html"};
    if (path == "/rgj/") return {.body = rendered_list, .content_type = "text/html"};
    if (path == "/lantern/") return {.body = studio_home, .content_type = "text/html"};
    if (path == "/pg/") return {.status = 500, .body = "down", .content_type = "text/plain"};
    return {.status = 404, .body = "", .content_type = "text/html"};
  }

  // Sends the settings for all six portals and enables only those named, so each test states its
  // full set and a portal left out is switched off explicitly.
  HttpResult use_portals(std::initializer_list<const char*> enabled) {
    json portals = json::array();
    const std::map<std::string, std::string> urls{{"hitmarker", "/hm/feed.xml"}, {"grackle", "/gr/jobs"},
                                                  {"workwithindies", "/wwi/jobs"}, {"remotegamejobs", "/rgj/"},
                                                  {"gamesjobsdirect", "/gjd/"}, {"pocketgamer", "/pg/"}};
    for (const auto& [id, path] : urls) {
      portals.push_back({{"id", id},
                         {"name", id},
                         {"source", id},
                         {"fallbackUrl", sites.url(path)},
                         {"enabled", std::ranges::find_if(enabled, [&](const char* e) { return id == e; }) != enabled.end()}});
    }
    return send_as(key, "PUT", "/api/settings",
                   {{"automationSettings", {{"jobProviders", {{"gamingPortals", portals}}}}}});
  }
  json scrape(const std::string& target) {
    const auto answer = send_as(key, "POST", "/api/automation/scrape", {{"target", target}});
    // The call answers 200 even when the portal itself fails; the outcome is in the status field
    // of the run, which the tests check themselves.
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json();
  }
  json job(const std::string& id) { return get_as(key, "/api/jobs/" + id).json(); }
  json jobs_of(const std::string& source) {
    return get_as(key, "/api/jobs?source=" + source).json()["jobs"];
  }

  // Member initializers run before SetUp, so this server is already listening when the scraper is
  // started. The handler calls back into the fixture and asks for the server's own address, which
  // works because it runs only once a request arrives.
  FixtureHttpServer sites{[this](const FixtureRequest& request) { return site(request); }};
  std::string key;
};

TEST_F(ScrapeTest, ReadsAnRssFeedAndDeDuplicatesAgainstTheCatalogue) {
  ASSERT_EQ(use_portals({"hitmarker"}).status, 200);
  const auto first = scrape("jobs_hitmarker");
  EXPECT_EQ(first["status"], "success") << first.dump();
  EXPECT_EQ(first["output"]["method"], "feed");
  EXPECT_EQ(first["output"]["scraped"], 2);
  EXPECT_EQ(first["output"]["inserted"], 2);
  const auto riot = jobs_of("hitmarker");
  ASSERT_EQ(riot.size(), 2u);
  // The same feed is read again: both jobs must be recognised and reported as unchanged, with
  // nothing added to the catalogue.
  const auto again = scrape("jobs_hitmarker");
  EXPECT_EQ(again["output"]["inserted"], 0);
  EXPECT_EQ(again["output"]["unchanged"], 2);
  EXPECT_EQ(jobs_of("hitmarker").size(), 2u);
  // The order of the two jobs in the list is not assumed, so the title decides which one is
  // opened.
  const auto programmer = job(riot[0]["title"] == "Senior Gameplay Programmer" ? riot[0]["id"] : riot[1]["id"]);
  EXPECT_EQ(programmer["company"], "Riot Games");
  EXPECT_EQ(programmer["studioType"], "AAA");
  EXPECT_EQ(programmer["description"], "Build combat in Unreal Engine with C++ for PC.");
  EXPECT_EQ(programmer["url"], sites.url("/hm/jobs/1"));
  EXPECT_EQ(get_as(key, "/api/studios/studio-riot-games").status, 200);  // derived studio
  // Covers the requests of both scrapes: each must identify the program in its User-Agent.
  for (const auto& request : sites.requests()) {
    EXPECT_NE(request.header("User-Agent").find("Korvane/"), std::string::npos) << request.head;
  }
}

TEST_F(ScrapeTest, ReadsJsonLdListsRulesWithPagesAndDetailsAndBrowserRenderedLists) {
  ASSERT_EQ(use_portals({"grackle", "workwithindies", "remotegamejobs"}).status, 200);
  const auto grackle = scrape("jobs_grackle");
  EXPECT_EQ(grackle["output"]["method"], "json-ld") << grackle.dump();
  EXPECT_EQ(grackle["output"]["scraped"], 2);
  // The job's id ends in the identifier given by the page, ta-7, which lets the test address the
  // job directly.
  const auto artist = job("grackle-jobs-ta-7");
  EXPECT_EQ(artist["company"], "Lantern Interactive");
  EXPECT_EQ(artist["location"], "Montreal, CA");

  const auto rules = scrape("jobs_workwithindies");
  EXPECT_EQ(rules["output"]["method"], "rules") << rules.dump();
  EXPECT_EQ(rules["output"]["scraped"], 2);
  EXPECT_EQ(rules["output"]["pages"], 4);  // two list pages, two job pages
  // Without this flag the test would pass if the producer were missing, since the loop would then
  // check nothing.
  bool found_producer = false;
  for (const auto& listed : jobs_of("workwithindies")) {
    if (listed["title"] != "Producer") continue;
    found_producer = true;
    // The list named no company: the job's own page (JSON-LD) did.
    EXPECT_EQ(listed["company"], "Northwind Games");
    EXPECT_EQ(job(listed["id"])["description"], "Run the team's sprints.");
  }
  EXPECT_TRUE(found_producer);
  // Polite: the pause between two requests to the portal is the rules' 300 ms.
  std::vector<std::chrono::steady_clock::time_point> times;
  for (const auto& request : sites.requests()) {
    if (request.path().starts_with("/wwi/")) times.push_back(request.received);
  }
  // The count is asserted first, because with fewer than two entries the loop below would compare
  // nothing and pass.
  ASSERT_EQ(times.size(), 4u);
  for (std::size_t i = 1; i < times.size(); ++i) {
    // Allows 10 ms less than the configured 300, as the times are taken on arrival and can drift a
    // little.
    EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(290)) << i;
  }

  // The page adds its list items 200 ms after loading, so the HTML as served has an empty list.
  // Finding two jobs shows that the script ran and that the scraper waited for it. Both have the
  // same company, so the check of the first one does not depend on order.
  const auto rendered = scrape("jobs_remotegamejobs");
  EXPECT_EQ(rendered["output"]["method"], "browser+rules") << rendered.dump();
  EXPECT_EQ(rendered["output"]["scraped"], 2);
  EXPECT_EQ(jobs_of("remotegamejobs")[0]["company"], "Apex Wheels");
}

TEST_F(ScrapeTest, EachPortalFailsOnItsOwnAndTheRefreshReadsTheEnabledOnes) {
  ASSERT_EQ(use_portals({"hitmarker", "pocketgamer", "grackle"}).status, 200);
  const auto down = scrape("jobs_pocketgamer");
  EXPECT_EQ(down["status"], "error");
  // The page answers 500, and the run must record that code among its errors.
  EXPECT_NE(down["output"]["errors"][0].get<std::string>().find("HTTP 500"), std::string::npos);
  // This portal is in the settings but disabled. Position 0 means that the message starts with
  // "Enable", so it tells the user what to do.
  EXPECT_EQ(send_as(key, "POST", "/api/automation/scrape", {{"target", "jobs_gamesjobsdirect"}})
                .json()["error"]["message"]
                .get<std::string>()
                .find("Enable"),
            0u);

  const auto answer = send("POST", "/api/jobs/refresh", "", bearer(key));
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto report = answer.json();
  std::map<std::string, json> sources;
  // Indexed by token, so the order of the sources in the report does not matter.
  for (const auto& source : report["sources"]) sources[source["token"]] = source;
  // The three enabled portals and no others: the disabled ones must not appear, not even as
  // skipped.
  ASSERT_EQ(sources.size(), 3u) << report.dump();
  EXPECT_EQ(sources["hitmarker"]["type"], "portal");
  EXPECT_EQ(sources["hitmarker"]["status"], "ok");
  EXPECT_EQ(sources["grackle"]["fetched"], 2);
  EXPECT_EQ(sources["pocketgamer"]["status"], "error");
  // Two jobs from the feed and two from the JSON-LD list. The failing portal adds none and does
  // not stop the others. All four are new, because only the failing portal was scraped before the
  // refresh.
  EXPECT_EQ(report["fetched"], 4);
  EXPECT_EQ(report["inserted"], 4);
  EXPECT_EQ(get_as(key, "/api/automation/runs?type=scrape").json().size(), 5u);
}

TEST_F(ScrapeTest, NewJobsAreEnrichedWhenAnAiProviderIsConfigured) {
  FakeProvider model(enriching_model);
  // The model is configured before the scrape, since enrichment is part of the run that adds the
  // jobs.
  ASSERT_EQ(send_as(key, "PUT", "/api/settings/api-keys",
                    {{"localModelEndpoint", model.base_url()}, {"localModelName", "enricher"}})
                .status,
            200);
  ASSERT_EQ(use_portals({"grackle"}).status, 200);
  const auto run = scrape("jobs_grackle");
  EXPECT_EQ(run["output"]["enriched"], 2) << run.dump();
  const auto artist = job("grackle-jobs-ta-7");
  EXPECT_EQ(artist["enrichment"]["summary"], "Suits someone who loves Technical Artist");
  EXPECT_EQ(artist["enrichment"]["interviewFocusAreas"][0], "Portfolio");
  // A second scrape finds nothing new to enrich.
  EXPECT_EQ(scrape("jobs_grackle")["output"]["enriched"], 0);
  // Both jobs were enriched in one request, and the second scrape sent none, so the model is not
  // asked again about jobs already known.
  EXPECT_EQ(model.requests().size(), 1u);
}

TEST_F(ScrapeTest, TheStudioScrapeReadsEachStudiosSite) {
  // Created with only a name and a website, so the description and location checked below can only
  // come from the scraped page.
  const auto created = send_as(key, "POST", "/api/studios",
                               {{"name", "Lantern Interactive"}, {"website", sites.url("/lantern/")}});
  ASSERT_EQ(created.status, 200) << created.body;
  const auto run = scrape("studios");
  EXPECT_EQ(run["status"], "success") << run.dump();
  EXPECT_EQ(run["output"]["upserted"], 1);
  // Reads the studio by its original id, which shows that the scrape filled in that record.
  const auto studio = get_as(key, "/api/studios/" + created.json()["id"].get<std::string>()).json();
  EXPECT_EQ(studio["description"], "Cozy narrative games.");
  EXPECT_EQ(studio["location"], "Montreal, CA");
}

}  // namespace
}  // namespace korvane::server::testing
