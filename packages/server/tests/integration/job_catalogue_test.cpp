/*
 * Checks what the job list returns and how it may be cached, on three jobs written straight into
 * the database. The rows differ in when a source last listed them, which decides whether a job is
 * in the list or archived unless the user saved it or applied to it. Reads carry the tag of an
 * earlier answer to learn whether anything changed, and the tests write through SQL or a route in
 * between.
 */
#include "support/content_decoding.hpp"
#include "support/server_fixture.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;

// Jobs last listed by a source 1, 45 and 400 days ago; the oldest was applied to.
constexpr const char* catalogue = R"sql(
INSERT INTO jobs (id, title, company, location, posted_date, created_at, updated_at, last_seen_at,
                  data)
VALUES
  ('current', 'Gameplay Programmer', 'Riot Games', 'Los Angeles', '2030-01-03', 'd', 'd',
   strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-1 days'), '{"description":"Combat in C++"}'),
  ('quiet', 'Narrative Designer', 'Supercell', 'Helsinki', '2030-01-02', 'd', 'd',
   strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-45 days'), '{"description":"Write quests"}'),
  ('applied', 'Tools Engineer', 'Ubisoft', 'Montreal', '2030-01-01', 'd', 'd',
   strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-400 days'), '{}');
INSERT INTO job_applications (id, job_id, applied_at, updated_at)
  VALUES ('application-1', 'applied', 'd', 'd');
)sql";

class JobCatalogueTest : public ServerTest {
 protected:
  void SetUp() override {
    start_server();
    key = mint_key();
    exec_sql(catalogue);
  }
  // For requests that need more than the key. The headers come in by value, so the Authorization
  // line is added to a copy.
  HttpResult get_with(const std::string& path, Headers headers) {
    headers.emplace_back("Authorization", "Bearer " + key);
    return get(path, headers);
  }
  // Keeps the order of the answer, so comparing with a list checks the sorting too: the newest
  // posted date comes first.
  std::vector<std::string> listed() {
    const auto body = get_as(key, "/api/jobs").json();
    std::vector<std::string> ids;
    for (const auto& job : body["jobs"]) ids.push_back(job["id"]);
    return ids;
  }
  std::string key;
};

TEST_F(JobCatalogueTest, AnswersNotModifiedUntilAWriteChangesTheCatalogue) {
  const auto first = get_as(key, "/api/jobs");
  ASSERT_EQ(first.status, 200);
  const std::string tag = first.header("etag");
  ASSERT_FALSE(tag.empty());
  // The client may keep a copy but has to ask again before using it, which is what the 304 below
  // answers.
  EXPECT_EQ(first.header("cache-control"), "private, no-cache");

  const auto again = get_with("/api/jobs", {{"If-None-Match", tag}});
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
  EXPECT_EQ(again.header("etag"), tag);

  // A write by another process on the same file is seen as well as one through a route.
  exec_sql(
      "INSERT INTO jobs (id, title, company, location, posted_date, created_at, updated_at) "
      "VALUES ('new', 'Producer', 'Remedy', 'Espoo', '2030-02-01', 'd', 'd')");
  const auto changed = get_with("/api/jobs", {{"If-None-Match", tag}});
  ASSERT_EQ(changed.status, 200);
  EXPECT_NE(changed.header("etag"), tag);
  // "new" has the latest posted date, 2030-02-01, so it comes first. It was inserted without
  // last_seen_at and is listed all the same.
  EXPECT_EQ(changed.json()["jobs"][0]["id"], "new");
}

TEST_F(JobCatalogueTest, PersonalListsFollowTheirWrites) {
  const auto empty = get_as(key, "/api/jobs/saved");
  ASSERT_EQ(empty.json(), json::array());
  EXPECT_EQ(empty.header("cache-control"), "no-store");
  ASSERT_EQ(send_as(key, "POST", "/api/jobs/save", {{"jobId", "current"}}).status, 200);
  // The tag of the empty list must no longer match after the save, while the new tag does.
  const auto saved = get_with("/api/jobs/saved", {{"If-None-Match", empty.header("etag")}});
  ASSERT_EQ(saved.status, 200);
  EXPECT_EQ(saved.json()[0]["jobId"], "current");
  EXPECT_EQ(get_with("/api/jobs/saved", {{"If-None-Match", saved.header("etag")}}).status, 304);
}

TEST_F(JobCatalogueTest, EveryEncodingDecodesToTheSameCatalogue) {
  const auto plain = get_as(key, "/api/jobs");
  ASSERT_EQ(plain.status, 200);
  EXPECT_TRUE(plain.header("content-encoding").empty());
  // A client that takes all three encodings gets Brotli. An empty optional from decode equals no
  // string, so a body that cannot be decoded fails the comparison.
  static const struct {
    const char* accept;
    const char* encoding;
    std::optional<std::string> (*decode)(std::string_view);
  } cases[] = {{"gzip, deflate, br", "br", unbrotli}, {"gzip", "gzip", gunzip}};
  for (const auto& c : cases) {
    const auto answer =
        get_with("/api/jobs", {{"Accept-Encoding", c.accept}, {"Origin", "korvane://localhost"}});
    ASSERT_EQ(answer.status, 200) << c.accept;
    EXPECT_EQ(answer.header("content-encoding"), c.encoding);
    // The answer depends on both request headers, so a cache must tell answers apart by them. The
    // tag differs from the plain one because the bytes do.
    EXPECT_EQ(answer.header("vary"), "Accept-Encoding, Origin");
    EXPECT_NE(answer.header("etag"), plain.header("etag"));
    EXPECT_EQ(std::stoul(answer.header("content-length")), answer.body.size());
    EXPECT_EQ(c.decode(answer.body), plain.body) << c.accept;
  }
}

TEST_F(JobCatalogueTest, StaleJobsLeaveTheListButStayReadableAndSearchable) {
  // Under the default period 45 days is too old and 1 day is not. "applied" was last seen 400 days
  // ago but stays because of its application.
  EXPECT_EQ(listed(), (std::vector<std::string>{"current", "applied"}));
  // "quiet" is the one job with this word, in its description, so the list's own search leaves
  // archived jobs out as well.
  EXPECT_EQ(get_as(key, "/api/jobs?search=write").json()["jobs"], json::array());

  const auto quiet = get_as(key, "/api/jobs/quiet").json();
  EXPECT_TRUE(quiet.contains("archivedAt")) << quiet.dump();
  const auto hits = get_as(key, "/api/search?q=narrative").json()["results"];
  ASSERT_EQ(hits.size(), 1u) << hits.dump();
  EXPECT_EQ(hits[0]["archived"], true);
  // The hit for a live job has no such field at all, rather than false.
  EXPECT_FALSE(get_as(key, "/api/search?q=gameplay").json()["results"][0].contains("archived"));

  // A longer period brings the job back on the next list; saving keeps it there for good.
  ASSERT_EQ(send_as(key, "PUT", "/api/settings",
                    {{"automationSettings", {{"jobProviders", {{"staleJobArchiveDays", 60}}}}}})
                .status,
            200);
  EXPECT_EQ(listed(), (std::vector<std::string>{"current", "quiet", "applied"}));
  ASSERT_EQ(send_as(key, "POST", "/api/jobs/save", {{"jobId", "quiet"}}).status, 200);
  ASSERT_EQ(send_as(key, "PUT", "/api/settings",
                    {{"automationSettings", {{"jobProviders", {{"staleJobArchiveDays", 7}}}}}})
                .status,
            200);
  // 45 days is past the new limit of 7, so the save is what keeps "quiet" here, as the application
  // keeps "applied".
  EXPECT_EQ(listed(), (std::vector<std::string>{"current", "quiet", "applied"}));
  // Zero is refused, not read as a way to switch archiving off.
  EXPECT_EQ(send_as(key, "PUT", "/api/settings",
                    {{"automationSettings", {{"jobProviders", {{"staleJobArchiveDays", 0}}}}}})
                .status,
            400);
}

}  // namespace
}  // namespace korvane::server::testing
