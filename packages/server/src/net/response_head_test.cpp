#include "net/response_head.hpp"

#include <gtest/gtest.h>

namespace korvane::server::net {
namespace {

HttpResponse answer_of(int status, std::string body, HeaderList headers = {}) {
  HttpResponse answer;
  answer.status = status;
  answer.body = std::move(body);
  answer.headers = std::move(headers);
  return answer;
}

TEST(ResponseHeadTest, WritesTheHeadEveryAnswerGoesOutWith) {
  static const struct {
    const char* name;
    HttpResponse answer;
    bool keep_alive;
    const char* head;
  } cases[] = {
      {"kept open", answer_of(200, "{}", {{"Vary", "Origin"}}), true,
       "HTTP/1.1 200 OK\r\nServer: korvane-server\r\nContent-Type: application/json\r\n"
       "Vary: Origin\r\nContent-Length: 2\r\n\r\n"},
      {"closed", answer_of(404, "{\"message\":\"x\"}"), false,
       "HTTP/1.1 404 Not Found\r\nServer: korvane-server\r\nContent-Type: application/json\r\n"
       "Connection: close\r\nContent-Length: 15\r\n\r\n"},
      {"the answer's own content type",
       answer_of(200, "%PDF", {{"content-type", "application/pdf"}}), true,
       "HTTP/1.1 200 OK\r\nServer: korvane-server\r\ncontent-type: application/pdf\r\n"
       "Content-Length: 4\r\n\r\n"},
      {"length and connection are the server's to say",
       answer_of(200, "abc", {{"Content-Length", "99"}, {"Connection", "keep-alive"}}), false,
       "HTTP/1.1 200 OK\r\nServer: korvane-server\r\nContent-Type: application/json\r\n"
       "Connection: close\r\nContent-Length: 3\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(response_head(c.answer, c.keep_alive), c.head);
  }
}

TEST(ResponseHeadTest, AnAnswerWithoutContentSaysSo) {
  auto answer = no_content();
  EXPECT_EQ(response_head(answer, true),
            "HTTP/1.1 204 No Content\r\nServer: korvane-server\r\nContent-Length: 0\r\n\r\n");
  // HEAD: the length of the body the GET would send, though none follows.
  auto head = answer_of(200, std::string(1234, 'x'));
  head.omit_body = true;
  EXPECT_NE(response_head(head, true).find("Content-Length: 1234\r\n\r\n"), std::string::npos);
}

}  // namespace
}  // namespace korvane::server::net
