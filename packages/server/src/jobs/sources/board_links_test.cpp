#include <gtest/gtest.h>

#include <functional>

#include "core/text.hpp"
#include "jobs/sources/ats_adapter.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Links a board may send; only http and https addresses may become a job's links.
const struct {
  const char* link;
  bool kept;
} links[] = {
    {"https://boards.example/jobs/1", true},
    {"HTTP://Boards.Example/jobs/1", true},
    {"javascript:alert(document.cookie)", false},
    {" JavaScript:alert(1)", false},
    {"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==", false},
    {"vbscript:msgbox(1)", false},
    {"//evil.example/apply", false},
    {"https://boards.example/jobs/1\njavascript:alert(1)", false},
};

SourceRequest request_for(std::string type) {
  SourceRequest request;
  request.type = std::move(type);
  request.token = "lumen";
  request.company = "Lumen Games";
  request.url = "https://wd5.myworkdayjobs.example/wday/cxs/lumen/jobs";
  return request;
}

// Boards that send their own links: the answer with `link` wherever the board puts one.
const struct {
  const char* type;
  std::function<json(const std::string&)> answer;
  bool application_link;
} linking_boards[] = {
    {"greenhouse",
     [](const std::string& link) {
       return json{{"jobs", {{{"id", 1}, {"title", "Designer"}, {"absolute_url", link}}}}};
     },
     false},
    {"lever",
     [](const std::string& link) {
       return json::array(
           {{{"id", "a"}, {"text", "Designer"}, {"hostedUrl", link}, {"applyUrl", link}}});
     },
     true},
    {"recruitee",
     [](const std::string& link) {
       return json{{"offers",
                    {{{"id", 1},
                      {"title", "Designer"},
                      {"careers_url", link},
                      {"careers_apply_url", link}}}}};
     },
     true},
    {"teamtailor",
     [](const std::string& link) {
       return json{{"data",
                    {{{"id", "1"},
                      {"attributes", {{"title", "Designer"}}},
                      {"links", {{"careersite-job-url", link}}}}}}};
     },
     false},
};

TEST(BoardLinksTest, KeepsOnlyWebLinksFromBoards) {
  for (const auto& board : linking_boards) {
    for (const auto& c : links) {
      const auto request = request_for(board.type);
      auto page = ats_adapter(board.type)->parse(board.answer(c.link), request);
      ASSERT_TRUE(page.has_value()) << board.type;
      ASSERT_EQ(page->postings.size(), 1u) << board.type;
      const auto& posting = page->postings.front();
      EXPECT_EQ(posting.url.has_value(), c.kept) << board.type << " url " << c.link;
      if (board.application_link) {
        EXPECT_EQ(posting.application_url.has_value(), c.kept)
            << board.type << " applicationUrl " << c.link;
      }
    }
  }
}

// Boards whose links are built from the posting's id: a hostile id never makes a link other
// than an http(s) one.
const struct {
  const char* type;
  std::function<json(const std::string&)> answer;
} building_boards[] = {
    {"ashby",
     [](const std::string& id) {
       return json{
           {"data", {{"jobBoard", {{"jobPostings", {{{"id", id}, {"title", "Designer"}}}}}}}}};
     }},
    {"smartrecruiters",
     [](const std::string& id) {
       return json{{"content", {{{"id", id}, {"name", "Designer"}}}}};
     }},
    {"workable",
     [](const std::string& id) {
       return json{{"results", {{{"shortcode", id}, {"title", "Designer"}}}}};
     }},
    {"workday",
     [](const std::string& id) {
       return json{{"jobPostings", {{{"externalPath", id}, {"title", "Designer"}}}}};
     }},
};

TEST(BoardLinksTest, BuiltLinksStayWebLinks) {
  for (const auto& board : building_boards) {
    for (const auto& c : links) {
      const auto request = request_for(board.type);
      auto page = ats_adapter(board.type)->parse(board.answer(c.link), request);
      ASSERT_TRUE(page.has_value()) << board.type;
      for (const auto& posting : page->postings) {
        if (posting.url) {
          EXPECT_TRUE(is_web_url(*posting.url)) << board.type << " " << *posting.url;
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvane::server
