#include "jobs/html_text.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

TEST(HtmlTextTest, TurnsJobDescriptionsIntoPlainText) {
  static const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"<p>Build <b>combat</b> systems.</p><p>Ship it.</p>", "Build combat systems.\n\nShip it."},
      {"&lt;p&gt;Escaped &amp;amp; sent&lt;/p&gt;", "Escaped & sent"},
      {"<ul><li>C++</li><li>Unreal</li></ul>", "• C++\n• Unreal"},
      {"Line<br>break<br/>twice", "Line\nbreak\ntwice"},
      {"<style>p{color:red}</style><script>alert(1)</script>Kept", "Kept"},
      {"Caf&#233; &#x2019;s &nbsp;crew &bogus;", "Café ’s crew &bogus;"},
      {"<p>A</p>\n\n\n<p></p><p>B</p>", "A\n\nB"},
      {"no markup at all", "no markup at all"},
  };
  for (const auto& c : cases) EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
}

}  // namespace
}  // namespace korvane::server
