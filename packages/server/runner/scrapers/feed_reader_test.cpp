/*
 * Runs the feed reader on small documents held in string literals, each parsed with a made-up base
 * URL, so no network is needed. The cases cover RSS items, namespaced Atom entries, feed links in
 * an HTML page, the date formats and an external entity. Most go through Document first, so they
 * also exercise its parsing and link resolution.
 */
#include "scrapers/feed_reader.hpp"

#include <gtest/gtest.h>

namespace korvane::runner {
namespace {

// Three items go in and two come out, as the one with an empty title is dropped. The first has no
// author, so its title is split; the second has both a creator and a title that could be split.
TEST(FeedReaderTest, ReadsRssItems) {
  auto feed = Document::xml(R"xml(<?xml version="1.0"?>
<rss version="2.0" xmlns:dc="http://purl.org/dc/elements/1.1/"><channel><title>Jobs</title>
<item><title>Senior Gameplay Programmer at Riot Games</title><link>/jobs/1</link>
  <description><![CDATA[<p>Build <b>combat</b> in Unreal.</p>]]></description>
  <pubDate>Tue, 10 Jun 2025 09:30:00 +0200</pubDate><guid>job-1</guid>
  <category>Engineering</category><category>Remote</category></item>
<item><title>Ember Studio: Level Designer</title><link>https://portal.test/jobs/2</link>
  <dc:creator>Ember Studio</dc:creator><pubDate>Wed, 11 Jun 2025 08:00:00 GMT</pubDate></item>
<item><title></title><link>https://portal.test/empty</link></item>
</channel></rss>)xml",
                            "https://portal.test/feed.xml");
  // An assertion that stops the test, because the lines below dereference the result.
  ASSERT_TRUE(feed.has_value());
  ASSERT_TRUE(is_feed(*feed));
  const auto items = read_feed(*feed);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].title, "Senior Gameplay Programmer");
  EXPECT_EQ(items[0].company, "Riot Games");
  // The item's link is "/jobs/1", resolved against the feed's own URL.
  EXPECT_EQ(items[0].url, "https://portal.test/jobs/1");
  // The markup arrives inside CDATA, so this covers both the CDATA merge and the conversion to
  // text.
  EXPECT_EQ(items[0].description, "Build combat in Unreal.");
  // 09:30 at +0200 is two hours earlier in UTC.
  EXPECT_EQ(items[0].posted_date, "2025-06-10T07:30:00.000Z");
  EXPECT_EQ(items[0].tags, (std::vector<std::string>{"Engineering", "Remote"}));
  EXPECT_EQ(items[0].external_id, "job-1");
  // The author names the company; the title stays whole.
  EXPECT_EQ(items[1].company, "Ember Studio");
  EXPECT_EQ(items[1].title, "Ember Studio: Level Designer");
}

// The default namespace applies to every element here, so a plain "//entry" would match nothing;
// this passes because the queries compare local names.
TEST(FeedReaderTest, ReadsAtomEntriesInTheirNamespace) {
  auto feed = Document::xml(R"xml(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom"><title>Portal</title>
<entry><title>Technical Artist</title><id>urn:job:9</id>
  <link rel="alternate" href="https://portal.test/jobs/9"/><link rel="edit" href="/x"/>
  <author><name>Lantern Interactive</name></author>
  <published>2025-06-01T12:00:00Z</published><summary>Shaders &amp; tools</summary>
  <category term="Art"/></entry>
</feed>)xml",
                            "https://portal.test/atom");
  ASSERT_TRUE(feed.has_value());
  const auto items = read_feed(*feed);
  ASSERT_EQ(items.size(), 1u);
  // The "edit" link with "/x" must not be chosen.
  EXPECT_EQ(items[0].url, "https://portal.test/jobs/9");
  EXPECT_EQ(items[0].company, "Lantern Interactive");
  EXPECT_EQ(items[0].description, "Shaders & tools");
  // This date is already ISO, so it takes the first branch of iso_date and comes back with
  // milliseconds.
  EXPECT_EQ(items[0].posted_date, "2025-06-01T12:00:00.000Z");
  EXPECT_EQ(items[0].tags, std::vector<std::string>{"Art"});
}

// The stylesheet link is left out, the capital in "Alternate" is accepted, and the results keep
// the page's order with the relative link made absolute.
TEST(FeedReaderTest, FindsTheFeedsAPageAnnounces) {
  auto page = Document::html(R"html(<html><head>
<link rel="alternate" type="application/rss+xml" href="/jobs.rss">
<link rel="stylesheet" href="/site.css">
<link rel="Alternate" type="application/atom+xml" href="https://portal.test/jobs.atom">
</head></html>)html",
                             "https://portal.test/jobs/");
  EXPECT_EQ(announced_feeds(*page),
            (std::vector<std::string>{"https://portal.test/jobs.rss", "https://portal.test/jobs.atom"}));
}

// The rows cover a full date, one without weekday or seconds, a named zone, and text that is no
// date and must give an empty string.
TEST(FeedReaderTest, ReadsRfc822Dates) {
  static const struct {
    const char* text;
    const char* iso;
  } cases[] = {
      {"Tue, 10 Jun 2025 09:30:00 GMT", "2025-06-10T09:30:00.000Z"},
      {"10 Jun 2025 09:30 -0500", "2025-06-10T14:30:00.000Z"},
      {"Tue, 10 Jun 2025 09:30:00 PDT", "2025-06-10T16:30:00.000Z"},
      {"yesterday", ""},
  };
  // Streaming the text names the failing row in the output.
  for (const auto& c : cases) EXPECT_EQ(rfc822_to_iso(c.text), c.iso) << c.text;
}

TEST(FeedReaderTest, EntitiesNeverReachOutside) {
  // An external entity must stay unexpanded: the parser reads no file and no URL.
  auto feed = Document::xml(R"xml(<?xml version="1.0"?>
<!DOCTYPE rss [<!ENTITY secret SYSTEM "file:///etc/hostname">]>
<rss><channel><item><title>Job &secret;</title><link>https://p.test/1</link></item></channel></rss>)xml",
                            "https://p.test/feed");
  ASSERT_TRUE(feed.has_value());
  const auto items = read_feed(*feed);
  ASSERT_EQ(items.size(), 1u);
  // A host name file normally ends in a newline, so one in the title would hint that the file was
  // read.
  EXPECT_EQ(items[0].title.find('\n'), std::string::npos);
  // "Job " has four characters, so at most five are allowed, which leaves no room for a host name
  // of ordinary length.
  EXPECT_LE(items[0].title.size(), std::string("Job ").size() + 1);
}

}  // namespace
}  // namespace korvane::runner
