#include "scrapers/extraction_rules.hpp"

#include <gtest/gtest.h>

namespace korvane::runner {
namespace {

using nlohmann::json;

const json rules_document{
    {"items", {{"css", "div.posting"}}},
    {"fields",
     {{"title", {{"css", "h3"}}},
      {"url", {{"css", "a.more"}, {"attr", "href"}}},
      {"company", {{"xpath", ".//*[@data-role='company']"}}},
      {"postedDate", {{"css", "time"}, {"attr", "datetime"}}},
      {"tags", {{"css", "ul.tags li"}}},
      {"remote", {{"css", ".where"}}}}},
    {"nextPage", {{"css", "a[rel=next]"}}},
    {"delayMs", 0}};

TEST(ExtractionRulesTest, ReadsListingsAndTheNextPage) {
  auto rules = parse_extraction_rules(rules_document);
  ASSERT_TRUE(rules.has_value()) << rules.error().message();
  auto page = Document::html(R"html(<html><body>
<div class="posting"><h3>Gameplay Programmer</h3><a class="more" href="/p/1">More</a>
  <span data-role="company">Riot</span><time datetime="2025-06-01T10:00:00Z">June</time>
  <span class="where">Remote (EU)</span><ul class="tags"><li>C++</li><li>Unreal</li></ul></div>
<div class="posting"><h3> </h3><a class="more" href="/p/2">No title</a></div>
<div class="posting"><h3>Producer</h3><a class="more" href="javascript:void(0)">x</a>
  <span class="where">Helsinki</span></div>
<a rel="next" href="?page=2">Next</a></body></html>)html",
                             "https://portal.test/jobs");
  const auto listings = extract_listings(*page, *rules);
  ASSERT_EQ(listings.size(), 2u);
  EXPECT_EQ(listings[0].title, "Gameplay Programmer");
  EXPECT_EQ(listings[0].url, "https://portal.test/p/1");
  EXPECT_EQ(listings[0].company, "Riot");
  EXPECT_EQ(listings[0].posted_date, "2025-06-01T10:00:00.000Z");
  EXPECT_EQ(listings[0].tags, (std::vector<std::string>{"C++", "Unreal"}));
  EXPECT_EQ(listings[0].remote, true);
  EXPECT_EQ(listings[1].url, "");  // not a web address
  EXPECT_EQ(listings[1].remote, false);
  EXPECT_EQ(next_page_url(*page, *rules), "https://portal.test/jobs?page=2");
}

TEST(ExtractionRulesTest, RulesThatCannotWorkAreRefusedNamingTheMember) {
  static const struct {
    json document;
    const char* names;
  } cases[] = {
      {json::array(), "JSON object"},
      {{{"items", {{"css", "li"}}}}, "fields.title"},
      {{{"items", {{"css", "li:hover"}}}, {"fields", {{"title", {{"css", "a"}}}}}}, "li:hover"},
      {{{"items", {{"css", "li"}, {"xpath", "//li"}}}, {"fields", {{"title", {{"css", "a"}}}}}},
       "not both"},
      {{{"items", {{"css", "li"}}}, {"fields", {{"salary", {{"css", "b"}}}}}}, "fields.salary"},
      {{{"items", {{"css", "li"}}}, {"fields", {{"title", json::object()}}}}, "fields.title"},
      {{{"waitFor", "div["}}, "div["},
  };
  for (const auto& c : cases) {
    auto rules = parse_extraction_rules(c.document);
    ASSERT_FALSE(rules.has_value()) << c.document.dump();
    EXPECT_NE(rules.error().message().find(c.names), std::string::npos)
        << c.document.dump() << ": " << rules.error().message();
  }
}

}  // namespace
}  // namespace korvane::runner
