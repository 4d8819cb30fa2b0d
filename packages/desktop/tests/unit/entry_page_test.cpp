#include "shell/entry_page.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop::shell {
namespace {

constexpr std::string_view kOpen = R"(<script id="kor-runtime-config" type="application/json">)";

TEST(EntryPageValues, TheSetupTokenJoinsTheRuntimeConfigurationRecord) {
  const EntryPageValues token{.setup_token = "abc123"};
  const struct {
    std::string page;
    EntryPageValues values;
    std::string served;
  } cases[] = {
      {std::string(kOpen) + R"({"apiBase":"x"}</script>)", token,
       std::string(kOpen) + R"({"desktopSetupToken":"abc123","apiBase":"x"}</script>)"},
      {std::string(kOpen) + "\n  { }</script>", token,
       std::string(kOpen) + "\n  {\"desktopSetupToken\":\"abc123\" }</script>"},
      // No token, no record, or a record that is not an object: the page as it was.
      {std::string(kOpen) + R"({"apiBase":"x"}</script>)",
       {},
       std::string(kOpen) + R"({"apiBase":"x"}</script>)"},
      {"<p>no record</p>", token, "<p>no record</p>"},
      {std::string(kOpen) + "[1]</script>", token, std::string(kOpen) + "[1]</script>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_entry_page_values(c.page, c.values), c.served) << c.page;
  }
}

}  // namespace
}  // namespace korvane::desktop::shell
