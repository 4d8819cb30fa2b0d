#include "shell/download_names.hpp"

#include <gtest/gtest.h>

#include <set>

namespace korvane::desktop::shell {
namespace {

TEST(DownloadNames, SuggestedNamesAreReducedToOnePlainName) {
  const struct {
    std::string suggested;
    std::string name;
  } cases[] = {
      {"resume.pdf", "resume.pdf"},
      {"../../.bashrc", ".bashrc"},
      {"C:\\Users\\x\\backup.json", "backup.json"},
      {"a/b/c.docx", "c.docx"},
      {"line\nbreak.txt", "linebreak.txt"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {"  spaced name .  ", "spaced name"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.name) << c.suggested;
}

TEST(DownloadNames, NeverReplacesAnEarlierFile) {
  std::set<std::filesystem::path> taken{"/d/resume.pdf", "/d/resume (1).pdf", "/d/backup",
                                        "/d/export.tar.gz", "/d/.env"};
  const auto exists = [&](const std::filesystem::path& p) { return taken.contains(p); };
  EXPECT_EQ(unique_download_path("/d", "new.pdf", exists), "/d/new.pdf");
  EXPECT_EQ(unique_download_path("/d", "resume.pdf", exists), "/d/resume (2).pdf");
  EXPECT_EQ(unique_download_path("/d", "backup", exists), "/d/backup (1)");
  EXPECT_EQ(unique_download_path("/d", "export.tar.gz", exists), "/d/export (1).tar.gz");
  EXPECT_EQ(unique_download_path("/d", ".env", exists), "/d/.env (1)");
}

}  // namespace
}  // namespace korvane::desktop::shell
