// Exported documents checked with the tools that read them: poppler's pdftotext, pdffonts and
// pdfinfo for the PDFs, a headless LibreOffice for the DOCX files.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "documents/career_documents.hpp"
#include "documents/document_style.hpp"
#include "documents/docx_writer.hpp"
#include "documents/download_name.hpp"
#include "documents/pdf_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/tool_run.hpp"

namespace korvane::server::documents {
namespace {

using nlohmann::json;
using testing::run_tool;
using testing::TempDir;

// Section titles of a full resume, in the order the page must read.
const std::vector<std::string> section_titles{"Professional Summary", "Experience", "Education",
                                              "Skills",               "Projects",   "Gaming Career Context"};

json resume_of(const std::string& name, int roles) {
  json experience = json::array();
  for (int i = 1; i <= roles; ++i) {
    experience.push_back(
        {{"title", "Gameplay Programmer " + std::to_string(i)},
         {"company", "Studio " + std::to_string(i)},
         {"startDate", "2019-0" + std::to_string(i % 9 + 1)},
         {"location", "Montréal"},
         {"description", "Marker" + std::to_string(i) +
                             " built combat systems, enemy behaviour and tools for designers "
                             "across two shipped titles, working closely with animation."},
         {"achievements", {"Cut frame time by 3 ms on console", "Mentored two juniors"}},
         {"technologies", {"C++", "Unreal Engine"}}});
  }
  return {{"name", name + " Resume"},
          {"personalInfo",
           {{"name", name},
            {"email", "ada@example.com"},
            {"phone", "+1 514 555 0100"},
            {"location", "Montréal, QC"},
            {"linkedIn", "https://www.linkedin.com/in/ada-park"},
            {"github", "https://github.com/ada-park"}}},
          {"summary", "Gameplay programmer with six years of combat and AI systems."},
          {"experience", experience},
          {"education", {{{"degree", "B.Sc."}, {"school", "McGill"}, {"field", "Computer Science"},
                          {"year", "2018"}, {"gpa", "3.8"}}}},
          {"skills",
           {{"technical", {"C++", "Unreal Engine", "Houdini", "Perforce"}},
            {"soft", {"Mentoring", "Clear writing"}},
            {"gaming", {"Speedrunning"}}}},
          {"projects", {{{"title", "Ember Jam"}, {"description", "A 48-hour jam game."},
                         {"link", "https://ada.itch.io/ember"}, {"technologies", {"Godot"}}}}},
          {"gamingExperience",
           {{"gameEngines", "Gameplay Engineer, AI Programmer"},
            {"genres", "RPG, Action"},
            {"shippedTitles", "Ember Saga; Night Runner"}}}};
}

std::filesystem::path write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// First positions of the texts in `haystack`, or npos for those missing.
std::vector<std::size_t> positions(const std::string& haystack,
                                   const std::vector<std::string>& texts) {
  std::vector<std::size_t> out;
  for (const auto& text : texts) out.push_back(haystack.find(text));
  return out;
}

void expect_in_order(const std::string& text, const std::vector<std::string>& expected,
                     const std::string& label) {
  const auto found = positions(text, expected);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NE(found[i], std::string::npos) << label << ": no \"" << expected[i] << "\" in\n"
                                           << text;
    if (i > 0) {
      EXPECT_LT(found[i - 1], found[i]) << label << ": " << expected[i] << " out of order";
    }
  }
}

TEST(ResumePdfTest, EveryTemplateReadsInOrderWithEmbeddedFontsAndLinks) {
  TempDir temp;
  // One row per template; the gaming one carries a Japanese name.
  for (const auto& style : resume_styles()) {
    const std::string name = style.id == "gaming" ? "山田 太郎" : "Ada Park";
    auto pdf = write_pdf(resume_document(resume_of(name, 2)), style);
    ASSERT_TRUE(pdf) << style.id << ": " << pdf.error().message();
    const auto path = write_file(temp.path() / (std::string(style.id) + ".pdf"), *pdf);
    const auto text = run_tool({"pdftotext", "-enc", "UTF-8", path.string(), "-"});
    ASSERT_EQ(text.exit_code, 0) << style.id << ": " << text.out;
    std::vector<std::string> expected{name};
    expected.insert(expected.end(), section_titles.begin(), section_titles.end());
    expect_in_order(text.out, expected, std::string(style.id));
    EXPECT_NE(text.out.find("Marker2 built combat systems"), std::string::npos) << style.id;

    const auto fonts = run_tool({"pdffonts", path.string()});
    ASSERT_EQ(fonts.exit_code, 0) << fonts.out;
    std::istringstream lines(fonts.out);
    std::string line;
    int font_rows = 0;
    for (int row = 0; std::getline(lines, line); ++row) {
      if (row < 2 || line.empty()) continue;  // the heading and its rule
      ++font_rows;
      EXPECT_TRUE(std::regex_search(line, std::regex(R"(\s+yes\s+yes\s+yes\s+)")))
          << style.id << ": a font is not embedded as a subset with a text map: " << line;
    }
    EXPECT_GT(font_rows, 0) << style.id;
    for (const char* uri : {"https://www.linkedin.com/in/ada-park", "https://github.com/ada-park",
                            "mailto:ada@example.com", "https://ada.itch.io/ember"}) {
      EXPECT_NE(pdf->find(std::string("/URI (") + uri + ")"), std::string::npos)
          << style.id << ": no link to " << uri;
    }
  }
}

TEST(ResumePdfTest, ALongResumeFlowsOntoMorePagesWithEveryLineInsideTheMargins) {
  TempDir temp;
  const auto& style = resume_style("modern");
  auto pdf = write_pdf(resume_document(resume_of("Ada Park", 14)), style);
  ASSERT_TRUE(pdf) << pdf.error().message();
  const auto path = write_file(temp.path() / "long.pdf", *pdf);
  const auto info = run_tool({"pdfinfo", path.string()});
  std::smatch pages;
  ASSERT_TRUE(std::regex_search(info.out, pages, std::regex(R"(Pages:\s+(\d+))"))) << info.out;
  EXPECT_GE(std::stoi(pages[1]), 2);

  const auto text = run_tool({"pdftotext", "-enc", "UTF-8", path.string(), "-"});
  for (int i = 1; i <= 14; ++i) {
    EXPECT_NE(text.out.find("Marker" + std::to_string(i) + " built"), std::string::npos) << i;
  }
  // Every word's box lies between the top and bottom margins of its page.
  const auto boxes = run_tool({"pdftotext", "-bbox", path.string(), "-"});
  const std::regex word(R"re(yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)")re");
  int words = 0;
  for (auto it = std::sregex_iterator(boxes.out.begin(), boxes.out.end(), word);
       it != std::sregex_iterator(); ++it, ++words) {
    const double top = std::stod((*it)[1]);
    const double bottom = std::stod((*it)[2]);
    EXPECT_GE(top, style.margin - 1) << "a word starts above the top margin";
    EXPECT_LE(bottom, page_height - style.margin + 1) << "a word crosses the bottom margin";
  }
  EXPECT_GT(words, 500);
}

TEST(CareerPdfTest, CoverLetterAndPortfolioTemplatesRead) {
  TempDir temp;
  const json letter{{"company", "Riot Games"},
                    {"position", "Gameplay Engineer"},
                    {"content",
                     {{"introduction", "I am writing about the Gameplay Engineer role."},
                      {"body", "At Ember I built combat."},
                      {"conclusion", "Thank you for reading."},
                      {"opening", "Dear team,"}}}};
  const json sender{{"name", "Ada Park"}, {"email", "ada@example.com"}};
  for (const char* id : {"professional", "creative", "gaming", "executive", "technical"}) {
    auto pdf = write_pdf(cover_letter_document(letter, sender, "December 15, 2025"),
                         cover_letter_style(id));
    ASSERT_TRUE(pdf) << id;
    const auto path = write_file(temp.path() / (std::string(id) + "-letter.pdf"), *pdf);
    expect_in_order(run_tool({"pdftotext", "-enc", "UTF-8", path.string(), "-"}).out,
                    {"Ada Park", "December 15, 2025", "Gameplay Engineer", "Dear team,",
                     "I am writing", "At Ember", "Thank you"},
                    id);
  }
  const json portfolio{
      {"metadata", {{"title", "Ada Park — Gameplay"}, {"bio", "I build combat."}}},
      {"projects",
       {{{"title", "Night Runner"}, {"description", "Runner game."}, {"featured", false}},
        {{"title", "Ember Saga"}, {"description", "Action RPG."}, {"featured", true},
         {"liveUrl", "https://ember.example"}}}}};
  for (const char* id : {"modern", "gaming", "minimal", "showcase"}) {
    auto pdf = write_pdf(portfolio_document(portfolio), portfolio_style(id));
    ASSERT_TRUE(pdf) << id;
    const auto path = write_file(temp.path() / (std::string(id) + "-portfolio.pdf"), *pdf);
    expect_in_order(run_tool({"pdftotext", "-enc", "UTF-8", path.string(), "-"}).out,
                    {"Ada Park — Gameplay", "About", "Featured Projects", "Ember Saga",
                     "More Projects", "Night Runner"},
                    id);
    EXPECT_NE(pdf->find("/URI (https://ember.example)"), std::string::npos) << id;
  }
}

// LibreOffice opens every DOCX and keeps its text in order: all templates in one run.
TEST(DocxTest, LibreOfficeConvertsEveryTemplateHeadlessWithTheTextInOrder) {
  TempDir temp;
  std::vector<std::string> command{"soffice",
                                   "-env:UserInstallation=file://" + (temp.path() / "lo").string(),
                                   "--headless",
                                   "--convert-to",
                                   "pdf",
                                   "--outdir",
                                   (temp.path() / "out").string()};
  std::vector<std::string> names;
  for (const auto& style : resume_styles()) {
    const std::string name = style.id == "technical" ? "山田 太郎" : "Ada Park";
    auto docx = write_docx(resume_document(resume_of(name, 3)), style);
    ASSERT_TRUE(docx) << style.id << ": " << docx.error().message();
    ASSERT_EQ(docx->substr(0, 2), "PK") << style.id;
    const std::string stem = std::string(style.id) + "-resume";
    command.push_back(write_file(temp.path() / (stem + ".docx"), *docx).string());
    names.push_back(stem);
  }
  const auto converted = run_tool(command);
  ASSERT_EQ(converted.exit_code, 0) << converted.out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto pdf = temp.path() / "out" / (names[i] + ".pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf)) << names[i] << " was not converted:\n"
                                              << converted.out;
    const auto text = run_tool({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}).out;
    std::vector<std::string> expected{names[i].starts_with("technical") ? "山田 太郎" : "Ada Park"};
    expected.insert(expected.end(), section_titles.begin(), section_titles.end());
    expect_in_order(text, expected, names[i]);
    EXPECT_NE(text.find("Cut frame time by 3 ms"), std::string::npos) << names[i];
  }
}

TEST(DownloadNameTest, NamesAreSafeOnEveryFileSystem) {
  static const struct {
    const char* title;
    const char* stem;
  } cases[] = {
      {"Gameplay Engineer Resume", "Gameplay-Engineer-Resume"},
      {"Zoë Müller — CV (2025)", "Zoe-Muller-CV-2025"},
      {"../../etc/passwd", "etc-passwd"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j"},
      {"  ...Resume.  ", "Resume"},
      {"CON", "resume"},
      {"lpt1.resume", "resume"},
      {"山田 太郎", "resume"},
      {"", "resume"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_file_stem(c.title, "resume"), c.stem) << c.title;
  EXPECT_EQ(safe_file_stem(std::string(300, 'a'), "resume").size(), 80u);
  EXPECT_EQ(attachment_disposition("My-CV.pdf"),
            "attachment; filename=\"My-CV.pdf\"; filename*=UTF-8''My-CV.pdf");
}

}  // namespace
}  // namespace korvane::server::documents
