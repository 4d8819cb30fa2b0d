/*
 * Checks what is read from a page's JSON-LD, using HTML held in string literals. One test follows
 * two postings from differently nested scripts into listings. The other reads a studio once from
 * its Organization object and once from meta tags alone.
 */
#include "scrapers/json_ld.hpp"

#include <gtest/gtest.h>

namespace korvane::runner {
namespace {

// The first script is a plain posting; the second hides one inside @graph and an ItemList, with
// its type given as an array. The third is broken JSON and must not cost the other two.
TEST(JsonLdTest, ReadsJobPostingsWhereverThePageKeepsThem) {
  auto page = Document::html(R"html(<html><head>
<script type="application/ld+json">{"@context":"https://schema.org","@type":"JobPosting",
 "title":"Senior Gameplay Engineer","description":"<p>Combat &amp; <b>AI</b></p>",
 "datePosted":"2025-05-20","hiringOrganization":{"@type":"Organization","name":"Lantern Interactive"},
 "jobLocation":{"@type":"Place","address":{"addressLocality":"Montreal","addressRegion":"QC",
   "addressCountry":{"@type":"Country","name":"Canada"}}},
 "employmentType":["FULL_TIME","CONTRACTOR"],
 "baseSalary":{"currency":"CAD","value":{"minValue":90000,"maxValue":"120000","unitText":"YEAR"}},
 "identifier":{"@type":"PropertyValue","value":"LI-42"}}</script>
<script type="application/ld+json">{"@graph":[{"@type":"WebSite"},
 {"@type":"ItemList","itemListElement":[{"@type":"ListItem","item":
   {"@type":["JobPosting"],"name":"Sound Designer","url":"/jobs/sound","jobLocationType":"TELECOMMUTE",
    "applicantLocationRequirements":{"@type":"Country","name":"EU"},
    "hiringOrganization":"Echo Audio"}}]}]}</script>
<script type="application/ld+json">{ not json </script>
</head><body></body></html>)html",
                             "https://portal.test/jobs/lantern");
  ASSERT_TRUE(page.has_value());
  const auto postings = job_postings_in(*page);
  // WebSite, ItemList and ListItem objects are walked through but yield no listing.
  ASSERT_EQ(postings.size(), 2u);
  const auto& first = postings[0];
  EXPECT_EQ(first.title, "Senior Gameplay Engineer");
  EXPECT_EQ(first.company, "Lantern Interactive");
  // The country is an object here, so its name has to be picked out.
  EXPECT_EQ(first.location, "Montreal, QC, Canada");
  EXPECT_EQ(first.description, "Combat & AI");
  EXPECT_EQ(first.posted_date, "2025-05-20T00:00:00.000Z");
  EXPECT_EQ(first.employment_type, "FULL_TIME, CONTRACTOR");
  // maxValue is a string in the page and must come out as a number like minValue, and the unit is
  // lowered to "year".
  EXPECT_EQ(first.salary, (nlohmann::json{{"currency", "CAD"}, {"min", 90000.0}, {"max", 120000.0},
                                          {"frequency", "year"}}));
  EXPECT_EQ(first.url, "https://portal.test/jobs/lantern");  // the page's own
  // The identifier is an object, and the text comes from its value member.
  EXPECT_EQ(first.external_id, "LI-42");
  const auto& second = postings[1];
  // This posting has no title, so its name is used.
  EXPECT_EQ(second.title, "Sound Designer");
  EXPECT_EQ(second.url, "https://portal.test/jobs/sound");
  // The employer is a plain string here, unlike the object in the first posting.
  EXPECT_EQ(second.company, "Echo Audio");
  EXPECT_EQ(second.remote, true);
  // There is no jobLocation, so the text is built from the applicant region.
  EXPECT_EQ(second.location, "Remote (EU)");
}

// The two pages share no source of data: the first has no meta tags and the second no JSON-LD.
TEST(JsonLdTest, ReadsAStudioFromItsOrganizationOrItsMetaTags) {
  auto with_schema = Document::html(R"html(<html><head>
<script type="application/ld+json">{"@type":"Organization","name":"Lantern Interactive",
 "description":"Cozy games","url":"/","logo":{"@type":"ImageObject","url":"/logo.png"},
 "address":{"addressLocality":"Montreal","addressCountry":"CA"},
 "numberOfEmployees":{"minValue":50,"maxValue":199},"foundingDate":"2014",
 "sameAs":["https://twitter.test/lantern"]}</script></head></html>)html",
                                    "https://lantern.test/");
  const auto studio = organization_in(*with_schema);
  EXPECT_EQ(studio["name"], "Lantern Interactive");
  EXPECT_EQ(studio["description"], "Cozy games");
  // The region is missing from the address and leaves no gap between the commas.
  EXPECT_EQ(studio["location"], "Montreal, CA");
  // The logo is an ImageObject whose relative url is resolved against the page.
  EXPECT_EQ(studio["logo"], "https://lantern.test/logo.png");
  // The two numeric bounds are joined into one range.
  EXPECT_EQ(studio["size"], "50-199");
  EXPECT_EQ(studio["founded"], "2014");
  EXPECT_EQ(studio["profiles"], nlohmann::json({"https://twitter.test/lantern"}));

  auto with_meta = Document::html(R"html(<html><head>
<meta name="description" content="We make racing games">
<meta property="og:site_name" content="Apex Wheels">
<meta property="og:image" content="/card.jpg"></head></html>)html",
                                  "https://apex.test/about");
  // With no Organization found, the three values come from the description, og:site_name and
  // og:image tags.
  const auto plain = organization_in(*with_meta);
  EXPECT_EQ(plain["description"], "We make racing games");
  EXPECT_EQ(plain["name"], "Apex Wheels");
  // The leading slash resolves from the site's root, not from "/about".
  EXPECT_EQ(plain["logo"], "https://apex.test/card.jpg");
}

}  // namespace
}  // namespace korvane::runner
