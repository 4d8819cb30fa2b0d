/*
 * Applies for jobs through the server while two fakes play the outside world: one serves the
 * posting, the landing page and the form, the other is the model that maps form questions to
 * facts. A test sets the apply policy if it needs one, starts a run, polls it until it ends, then
 * compares the run's output with the requests the fake site recorded. The policy has to be stored
 * before the run starts. Since a submission shows up as a request to /ats/submit, a form left
 * unsent can be proved as well as a sent one.
 */
#include <thread>

#include "support/fake_provider.hpp"
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The visible text names no company, so the "Lantern Interactive" that the tests expect has to
// come from the JSON-LD block. The link at the end is the first hop on the way from posting to
// landing page to form.
constexpr const char* posting_page = R"html(<html><head><title>Gameplay Engineer</title>
<script type="application/ld+json">{"@type":"JobPosting","title":"Gameplay Engineer",
 "hiringOrganization":{"@type":"Organization","name":"Lantern Interactive"},
 "jobLocation":{"address":{"addressLocality":"Montreal","addressCountry":"CA"}}}</script></head>
<body><h1>Gameplay Engineer</h1><p>Build systems in Unreal.</p>
<a href="/ats/landing">Apply now</a></body></html>)html";

// The applicant-tracking system's landing page: a button, not a link, leads on.
constexpr const char* landing_page = R"html(<html><body><h1>Lantern careers</h1>
<button type="button" onclick="location.href='/ats/form'">Apply for this job</button></body></html>)html";

// Two steps in one page, as applicant-tracking forms often are.
constexpr const char* form_page = R"html(<html><body>
<form method="post" enctype="multipart/form-data" action="/ats/submit">
<div id="step1">
  <label for="fn">First name</label><input id="fn" name="first_name" required>
  <label for="ln">Last name</label><input id="ln" name="last_name" required>
  <label for="em">Email</label><input id="em" name="email" type="email" required>
  <label for="cv">Resume/CV</label><input id="cv" name="resume" type="file" required style="display:none">
  <label for="auth">Are you legally authorized to work in Canada?</label>
  <select id="auth" name="authorized"><option value="">Select...</option><option>Yes</option><option>No</option></select>
  <label for="engine">Favourite game engine</label><input id="engine" name="engine">
  <button type="button" onclick="document.getElementById('step1').style.display='none';document.getElementById('step2').style.display='block'">Next</button>
</div>
<div id="step2" style="display:none">
  <label for="cl">Cover letter</label><input id="cl" name="cover" type="file">
  <label for="li">LinkedIn profile</label><input id="li" name="linkedin">
  <button type="submit">Submit application</button>
</div></form></body></html>)html";

// Answers from the facts only: the engine is in them, the work permit is not.
FixtureAnswer mapping_model(const FixtureRequest& request) {
  const auto body = json::parse(request.body);
  // The content of the second message is itself JSON in a string, so it takes a second parse to
  // reach the questions. The server's prompt has to keep that shape for this fake to work.
  const auto asked = json::parse(body["messages"][1]["content"].get<std::string>());
  json answers = json::object();
  for (const auto& question : asked["questions"]) {
    const std::string label = question["label"];
    // "Favourite game engine" gets an answer; a label without "engine" gets an explicit null,
    // which says that the facts hold nothing for it.
    answers[question["id"].get<std::string>()] =
        label.find("engine") != std::string::npos ? json("Unreal Engine") : json(nullptr);
  }
  // Packed the way the questions were unpacked: the answers object is dumped to a string, and that
  // string is the content of the one choice in a chat completion.
  const json reply{{"choices", {{{"message", {{"role", "assistant"}, {"content", json{{"answers", answers}}.dump()}}}}}}};
  return {.body = reply.dump()};
}

// Gives each test a server with one user, one default resume and the fake model. The fakes are
// members, so they exist before SetUp() stores the model's address.
class JobApplyTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
    ASSERT_EQ(send_as(key, "PUT", "/api/settings/api-keys",
                      {{"localModelEndpoint", model.base_url()}, {"localModelName", "mapper"}})
                  .status,
              200);
    // The profile holds the name in one piece while the form asks for first and last name apart,
    // so the run has to split it; the submit test looks for "Ada" under first_name.
    ASSERT_EQ(send_as(key, "PUT", "/api/user/profile",
                      {{"name", "Ada Lovelace"}, {"email", "ada@korvane.test"},
                       {"linkedin", "https://linkedin.test/in/ada"}})
                  .status,
              200);
    exec_sql(R"sql(INSERT INTO resumes (id, name, is_default, data, created_at, updated_at) VALUES
      ('resume-1', 'Gameplay resume', 1,
       '{"personalInfo":{"name":"Ada Lovelace","email":"ada@korvane.test"},
         "summary":"Gameplay programmer who loves Unreal Engine",
         "skills":{"technical":["C++","Unreal Engine"]}}', '2030-01-01', '2030-01-01'))sql");
  }

  FixtureAnswer site(const FixtureRequest& request) {
    const auto path = request.path();
    // Each path under /posting/ shows the same page, so /posting/2 and /posting/3 are different
    // jobs to the server yet share company and form.
    if (path.starts_with("/posting/")) return {.body = posting_page, .content_type = "text/html"};
    if (path == "/ats/landing") return {.body = landing_page, .content_type = "text/html"};
    if (path == "/ats/form") return {.body = form_page, .content_type = "text/html"};
    if (path == "/ats/submit") {
      return {.body = "<html><body><h1>Thank you!</h1><p>Your application has been received.</p></body></html>",
              .content_type = "text/html"};
    }
    return {.status = 404, .body = "", .content_type = "text/html"};
  }

  // Gives back the answer to the start request, not the outcome of the run: tests that expect a
  // refusal check it directly, the others hand it to finished(). Fields in extra replace those of
  // the same name.
  HttpResult apply(const std::string& path, const json& extra = json::object()) {
    json body{{"jobUrl", sites.url(path)}, {"resumeId", "resume-1"}};
    body.update(extra);
    return send_as(key, "POST", "/api/automation/job-apply", body);
  }
  json finished(const HttpResult& started) {
    EXPECT_EQ(started.status, 200) << started.body;
    const auto id = started.json().value("id", "");
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    json run;
    while (std::chrono::steady_clock::now() < deadline) {
      run = get_as(key, "/api/automation/runs/" + id).json();
      // Any other status, error included, ends the wait. After 120 seconds the last state read is
      // returned, so a run that hangs fails the caller's status check rather than blocking the
      // suite.
      if (run["status"] != "pending" && run["status"] != "running") break;
      std::this_thread::sleep_for(100ms);
    }
    return run;
  }
  HttpResult policy(const json& body) { return send_as(key, "PUT", "/api/automation/apply-policy", body); }
  std::vector<FixtureRequest> submissions() {
    std::vector<FixtureRequest> posted;
    for (const auto& request : sites.requests()) {
      if (request.path() == "/ats/submit") posted.push_back(request);
    }
    return posted;
  }

  FakeProvider model{mapping_model};
  FixtureHttpServer sites{[this](const FixtureRequest& request) { return site(request); }};
  std::string key;
};

std::vector<std::string> labels(const json& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item["label"]);
  return out;
}

// With no policy set, the run goes from the posting's link to the landing button, the first step,
// Next and the second step, and halts there. "LinkedIn profile" sits in the second step, so
// finding it among the filled labels shows that Next was pressed.
TEST_F(JobApplyTest, FillsTheFormThroughTheHandOffAndStopsForReviewWithScreenshots) {
  const auto run = finished(apply("/posting/42"));
  ASSERT_EQ(run["status"], "success") << run.dump(2);
  const auto& output = run["output"];
  EXPECT_EQ(output["submitted"], false);
  EXPECT_EQ(output["reviewRequired"], true);
  EXPECT_EQ(output["posting"]["company"], "Lantern Interactive");
  EXPECT_EQ(output["finalUrl"], sites.url("/ats/form"));
  const auto filled = labels(output["filled"]);
  for (const char* label : {"First name", "Last name", "Email", "Favourite game engine", "LinkedIn profile"}) {
    EXPECT_NE(std::ranges::find(filled, label), filled.end()) << label << " in " << output["filled"].dump();
  }
  // Never guessed: the work permit stays for the user.
  EXPECT_EQ(labels(output["unanswered"]),
            std::vector<std::string>{"Are you legally authorized to work in Canada?"});
  // The resume input is hidden with display:none, so this also covers attaching a file to a field
  // that the user would not see.
  EXPECT_EQ(output["uploads"][0]["document"], "resume");
  EXPECT_TRUE(submissions().empty());
  EXPECT_TRUE(get_as(key, "/api/jobs/applications").json().empty());

  const auto shots = run["screenshots"];
  ASSERT_GE(shots.size(), 5u) << shots.dump();
  const auto id = run["id"].get<std::string>();
  for (std::size_t n = 0; n < shots.size(); ++n) {
    const auto image = get_as(key, "/api/automation/screenshots/" + id + "/" + std::to_string(n));
    ASSERT_EQ(image.status, 200) << n;
    EXPECT_EQ(image.header("content-type"), "image/png");
    // A PNG starts with one non-ASCII byte followed by the letters PNG, hence the offset of 1.
    EXPECT_EQ(image.body.substr(1, 3), "PNG");
  }
  // One past the last index, a negative index, one in exponent form, a run id with encoded slashes
  // and an unknown run id: each has to end in 404.
  for (const std::string& path : {"/api/automation/screenshots/" + id + "/" + std::to_string(shots.size()),
                                 "/api/automation/screenshots/" + id + "/-1",
                                 "/api/automation/screenshots/" + id + "/1e2",
                                 std::string("/api/automation/screenshots/..%2F..%2Fkorvane.db/0"),
                                 std::string("/api/automation/screenshots/run_unknown1/0")}) {
    EXPECT_EQ(get_as(key, path).status, 404) << path;
  }
  // A stored name that leads out of the run's folder is never served.
  exec_sql("UPDATE automation_runs SET screenshots = '[\"../../../korvane.db\"]' WHERE id = '" + id + "'");
  // The loop above got a 200 for index 0, so this 404 comes from the changed name.
  EXPECT_EQ(get_as(key, "/api/automation/screenshots/" + id + "/0").status, 404);
}

TEST_F(JobApplyTest, SubmitsOnlyWhenAllowedAndRecordsTheApplicationOnce) {
  ASSERT_EQ(policy({{"submitApplications", true}}).status, 200);
  const auto run = finished(apply("/posting/7"));
  ASSERT_EQ(run["status"], "success") << run.dump(2);
  EXPECT_EQ(run["output"]["submitted"], true);
  const auto posted = submissions();
  ASSERT_EQ(posted.size(), 1u);
  // In a multipart body a blank line parts a field's headers from its value, so this ties the
  // value to first_name instead of finding "Ada" just anywhere.
  EXPECT_NE(posted[0].body.find("name=\"first_name\"\r\n\r\nAda"), std::string::npos);
  EXPECT_NE(posted[0].body.find("%PDF"), std::string::npos);  // the exported resume
  EXPECT_NE(posted[0].body.find("Unreal Engine"), std::string::npos);

  const auto applications = get_as(key, "/api/jobs/applications").json();
  ASSERT_EQ(applications.size(), 1u);
  EXPECT_EQ(applications[0]["job"]["company"], "Lantern Interactive");
  EXPECT_EQ(applications[0]["job"]["title"], "Gameplay Engineer");
  const auto stats = get_as(key, "/api/stats/dashboard").json();
  EXPECT_EQ(stats["data"]["jobs"]["applied"], 1) << stats.dump();

  // A repeat is refused at the start, so there is no run to wait for.
  const auto twice = apply("/posting/7");
  EXPECT_EQ(twice.status, 409);
  EXPECT_NE(twice.json()["message"].get<std::string>().find("already applied"), std::string::npos);
}

TEST_F(JobApplyTest, TheDoNotApplyListAndTheDailyCapProtectTheUser) {
  // The listed name carries ", Inc." and the posting's does not; the match has to see past that.
  ASSERT_EQ(policy({{"doNotApply", {"Lantern Interactive, Inc."}}, {"dailyCap", 2}}).status, 200);
  // Known only once the posting is open: the run stops there.
  const auto blocked = finished(apply("/posting/1"));
  EXPECT_EQ(blocked["status"], "error");
  EXPECT_NE(blocked["output"]["error"].get<std::string>().find("do-not-apply"), std::string::npos)
      << blocked.dump();
  EXPECT_TRUE(submissions().empty());
  // Known from the catalogue: refused before any browser starts.
  exec_sql(R"sql(INSERT INTO jobs (id, title, company, location, posted_date, url, created_at, updated_at)
    VALUES ('job-lantern', 'Gameplay Engineer', 'Lantern Interactive', 'Montreal', '2030-01-01',
            'https://lantern.test/jobs/9', 'd', 'd'))sql");
  const auto refused = send_as(key, "POST", "/api/automation/job-apply",
                               {{"jobUrl", "https://lantern.test/jobs/9"}, {"resumeId", "resume-1"}});
  EXPECT_EQ(refused.status, 409);
  EXPECT_NE(refused.body.find("do-not-apply"), std::string::npos);

  // This policy leaves doNotApply out and the next runs succeed for the same company, so a PUT
  // replaces the whole policy. The cap of 2 is used up by /posting/2 and /posting/3 although
  // submitApplications is not set. The blocked /posting/1 did not count, or /posting/3 would have
  // been refused.
  ASSERT_EQ(policy({{"dailyCap", 2}}).status, 200);
  EXPECT_EQ(finished(apply("/posting/2"))["status"], "success");
  EXPECT_EQ(finished(apply("/posting/3"))["status"], "success");
  const auto capped = apply("/posting/4");
  EXPECT_EQ(capped.status, 409);
  EXPECT_NE(capped.body.find("daily cap"), std::string::npos);
}

}  // namespace
}  // namespace korvane::server::testing
