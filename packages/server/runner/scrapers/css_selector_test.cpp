#include "scrapers/css_selector.hpp"

#include <gtest/gtest.h>

#include "scrapers/html_document.hpp"

namespace korvane::runner {
namespace {

constexpr const char* page = R"html(<html><body>
<ul id="jobs">
  <li class="job featured" data-id="1"><a href="/jobs/1" class="title">Gameplay Programmer</a><span class="company">Riot</span></li>
  <li class="job" data-id="2"><a href="/jobs/2" class="title">Level Designer</a><span class="company">Ember</span></li>
  <li class="jobs-header">Not a job</li>
  <li class="job" data-id="3"><a href="https://other.test/apply" class="title">QA Tester</a></li>
</ul>
<p class="note">After</p><p class="note">Second</p>
</body></html>)html";

// What a selector picks, as the texts of the elements.
std::vector<std::string> picked(const std::string& selector) {
  auto document = Document::html(page, "https://portal.test/jobs");
  auto xpath = css_to_xpath(selector, false);
  EXPECT_TRUE(xpath.has_value()) << selector << ": " << xpath.error().message();
  std::vector<std::string> texts;
  if (!xpath) return texts;
  auto nodes = document->select(*xpath);
  EXPECT_TRUE(nodes.has_value()) << *xpath;
  for (auto* node : *nodes) texts.push_back(node_text(node));
  return texts;
}

TEST(CssSelectorTest, SelectsWhatBrowsersSelect) {
  static const struct {
    const char* selector;
    std::vector<std::string> texts;
  } cases[] = {
      {"li.job .title", {"Gameplay Programmer", "Level Designer", "QA Tester"}},
      {"ul#jobs > li.featured span", {"Riot"}},
      {".job", {"Gameplay ProgrammerRiot", "Level DesignerEmber", "QA Tester"}},
      {"a[href^='/jobs/']", {"Gameplay Programmer", "Level Designer"}},
      {"a[href$=\"apply\"]", {"QA Tester"}},
      {"a[href*=other]", {"QA Tester"}},
      {"li[data-id='2'] a", {"Level Designer"}},
      {"li:first-child span", {"Riot"}},
      {"li:nth-child(2) .company", {"Ember"}},
      {"li:not(.job)", {"Not a job"}},
      {"p.note + p", {"Second"}},
      {"ul ~ p", {"After", "Second"}},
      {"span.company, a[href*=other]", {"Riot", "Ember", "QA Tester"}},
  };
  for (const auto& c : cases) EXPECT_EQ(picked(c.selector), c.texts) << c.selector;
}

TEST(CssSelectorTest, RefusesWhatItCannotRead) {
  for (const char* selector : {"", "li:hover", "a[href", "a[href='x", "li >", "a::after", "#"}) {
    EXPECT_FALSE(css_to_xpath(selector, false).has_value()) << selector;
  }
}

TEST(CssSelectorTest, RelativeSelectorsStayUnderTheirElement) {
  auto document = Document::html(page, "https://portal.test/jobs");
  auto items = document->select(*css_to_xpath("li.job", false));
  ASSERT_EQ(items->size(), 3u);
  auto inside = document->select(*css_to_xpath("span", true), (*items)[1]);
  ASSERT_EQ(inside->size(), 1u);
  EXPECT_EQ(node_text(inside->front()), "Ember");
}

}  // namespace
}  // namespace korvane::runner
