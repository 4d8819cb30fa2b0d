#include "http/cached_entity.hpp"

#include <gtest/gtest.h>

#include "support/content_decoding.hpp"

namespace korvane::server {
namespace {

HttpRequest request_with(HeaderList headers) {
  HttpRequest request;
  request.target = request.path = "/api/jobs";
  request.headers = std::move(headers);
  return request;
}

// A body long and repetitive enough that both codings really compress it.
std::string catalogue_body() {
  std::string body = R"({"jobs":[)";
  for (int i = 0; i < 500; ++i) {
    if (i > 0) body += ',';
    body += R"({"id":"job-)" + std::to_string(i) + R"(","title":"Gameplay Programmer ü"})";
  }
  return body + "]}";
}

TEST(ContentCodingTest, PrefersBrotliThenGzipAsAcceptEncodingAllows) {
  static const struct {
    std::optional<std::string_view> header;
    ContentCoding coding;
  } cases[] = {
      {std::nullopt, ContentCoding::identity},
      {"", ContentCoding::identity},
      {"identity", ContentCoding::identity},
      {"deflate", ContentCoding::identity},
      {"gzip", ContentCoding::gzip},
      {"GZip", ContentCoding::gzip},
      {"gzip, deflate, br", ContentCoding::br},
      {"br;q=0, gzip", ContentCoding::gzip},
      {"gzip;q=0.8, br;q=0.5", ContentCoding::gzip},
      {"*", ContentCoding::br},
      {"*;q=0, gzip", ContentCoding::gzip},
      {"br;q=0, gzip;q=0", ContentCoding::identity},
      {"br;q=nonsense, gzip", ContentCoding::gzip},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preferred_coding(c.header), c.coding) << c.header.value_or("(no header)");
  }
}

TEST(CachedEntityTest, EveryCodingDecodesToTheSameBody) {
  const CachedEntity entity(catalogue_body());
  static const struct {
    const char* accept;
    const char* encoding;
  } cases[] = {{"br", "br"}, {"gzip", "gzip"}, {"identity", ""}};
  for (const auto& c : cases) {
    auto response = entity.respond(request_with({{"accept-encoding", c.accept}}),
                                   BrowserCache::may_keep);
    ASSERT_TRUE(response.has_value()) << c.accept;
    EXPECT_EQ(response->status, 200) << c.accept;
    EXPECT_EQ(response->header("Content-Encoding").value_or(""), c.encoding) << c.accept;
    EXPECT_EQ(response->header("Vary"), "Accept-Encoding") << c.accept;
    const std::string encoding = c.encoding;
    const auto decoded = encoding == "br"     ? testing::unbrotli(response->body)
                         : encoding == "gzip" ? testing::gunzip(response->body)
                                              : std::optional(response->body);
    ASSERT_TRUE(decoded.has_value()) << c.accept;
    EXPECT_EQ(*decoded, entity.body()) << c.accept;
    if (!encoding.empty()) {
      EXPECT_LT(response->body.size(), entity.body().size() / 4) << c.accept;
    }
  }
}

TEST(CachedEntityTest, TagsDifferByBodyAndByCoding) {
  const CachedEntity first(catalogue_body());
  const CachedEntity same(catalogue_body());
  const CachedEntity other(catalogue_body() + " ");
  EXPECT_EQ(first.tag(), same.tag());
  EXPECT_NE(first.tag(), other.tag());
  const auto tag_of = [&](const char* accept) {
    return std::string(
        *first.respond(request_with({{"accept-encoding", accept}}), BrowserCache::never)
             ->header("ETag"));
  };
  EXPECT_EQ(tag_of("identity"), first.tag());
  EXPECT_NE(tag_of("br"), first.tag());
  EXPECT_NE(tag_of("gzip"), tag_of("br"));
}

TEST(CachedEntityTest, AnswersNotModifiedWhenIfNoneMatchNamesIt) {
  const CachedEntity entity(catalogue_body());
  const std::string tag = entity.tag();
  const std::string opaque = tag.substr(1, tag.size() - 2);
  const struct {
    const char* why;
    std::string if_none_match;
    int status;
  } cases[] = {
      {"its tag", tag, 304},
      {"weak form", "W/" + tag, 304},
      {"its Brotli tag", '"' + opaque + "-br\"", 304},
      {"in a list", "\"other\", " + tag, 304},
      {"any", "*", 304},
      {"another tag", "\"0123456789abcdef\"", 200},
      {"unquoted", opaque, 200},
      {"a longer tag", '"' + opaque + "0\"", 200},
      {"an unknown suffix", '"' + opaque + "-zstd\"", 200},
  };
  for (const auto& c : cases) {
    auto response = entity.respond(
        request_with({{"if-none-match", c.if_none_match}, {"accept-encoding", "br"}}),
        BrowserCache::may_keep);
    ASSERT_TRUE(response.has_value()) << c.why;
    EXPECT_EQ(response->status, c.status) << c.why;
    EXPECT_EQ(response->header("Cache-Control"), "private, no-cache") << c.why;
    if (c.status == 304) {
      EXPECT_TRUE(response->body.empty()) << c.why;
      EXPECT_FALSE(response->header("Content-Encoding")) << c.why;
      EXPECT_EQ(response->header("ETag"), '"' + opaque + "-br\"") << c.why;
    }
  }
}

TEST(CachedEntityTest, PersonalListsAreNeverKeptByTheBrowser) {
  const CachedEntity entity("[]");
  auto response = entity.respond(request_with({}), BrowserCache::never);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->header("Cache-Control"), "no-store");
  EXPECT_EQ(response->body, "[]");
}

}  // namespace
}  // namespace korvane::server
