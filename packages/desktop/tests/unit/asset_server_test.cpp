#include "shell/asset_server.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <array>

#include "shell/content_policy.hpp"

namespace korvane::desktop::shell {
namespace {

std::string compress(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                        reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// A small table shaped like the client build.
struct Fixture {
  std::array<std::string, 6> data{compress("<p>404</p>"),  compress("svg"),
                                  compress("body{}"),      compress("export{}"),
                                  compress("<p>docs</p>"), compress("<p>entry</p>")};
  std::array<std::string_view, 2> hashes{"sha256-AAA=", "sha256-BBB="};
  std::array<EmbeddedAsset, 6> assets{{
      {"/404.html", data[0], 10, {}},
      {"/assets/app.css", data[2], 6, {}},
      {"/assets/app.js", data[3], 8, {}},
      {"/docs/index.html", data[4], 11, {}},
      {"/favicon.svg", data[1], 3, {}},
      {"/index.html", data[5], 12, hashes},
  }};
  AssetTable table{assets};
};

TEST(AssetLookup, FallsBackToHtmlThenIndexThenTheEntryPage) {
  Fixture fixture;
  const struct {
    std::string request;
    std::string served;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/app.js", "/assets/app.js"},
      {"/assets%2Fapp.js", "/assets/app.js"},
      {"/favicon%2esvg", "/favicon.svg"},
      {"/404", "/404.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/index.html"},  // "docs/" + "/index.html" has a double slash
      {"/automation/runs/abc", "/index.html"},
      {"/jobs/42", "/index.html"},
      {"/api/jobs", "/index.html"},
      {"/%zz", "/index.html"},
      {"/assets/missing.js", "/index.html"},
  };
  for (const auto& c : cases) {
    const auto* asset = lookup_asset(fixture.table, c.request);
    ASSERT_NE(asset, nullptr) << c.request;
    EXPECT_EQ(asset->path, c.served) << c.request;
  }
}

TEST(AssetServer, AnswersWithTheDecompressedFileAndItsMediaType) {
  Fixture fixture;
  const struct {
    std::string request;
    std::string media_type;
    std::string body;
  } cases[] = {
      {"/assets/app.js", "text/javascript; charset=utf-8", "export{}"},
      {"/assets/app.css", "text/css; charset=utf-8", "body{}"},
      {"/favicon.svg", "image/svg+xml", "svg"},
      {"/jobs/42", "text/html; charset=utf-8", "<p>entry</p>"},
  };
  for (const auto& c : cases) {
    const auto response = serve_asset(fixture.table, "localhost", c.request);
    EXPECT_EQ(response.status, 200) << c.request;
    EXPECT_EQ(response.media_type, c.media_type) << c.request;
    EXPECT_EQ(response.body, c.body) << c.request;
  }
}

TEST(AssetServer, HtmlCarriesThePolicyWithTheInlineScriptHashes) {
  Fixture fixture;
  const auto page = serve_asset(fixture.table, "localhost", "/");
  ASSERT_EQ(page.headers.size(), 1u);
  EXPECT_EQ(page.headers[0].first, "Content-Security-Policy");
  EXPECT_EQ(page.headers[0].second,
            "default-src 'self'; connect-src 'self' http://127.0.0.1:3000 ws://127.0.0.1:3000 "
            "https://korvane.localhost korvane://localhost ipc:; script-src 'self' "
            "'sha256-AAA=' 'sha256-BBB='; style-src 'self' 'unsafe-inline'; img-src 'self' "
            "data: blob: asset: https:; font-src 'self' data:; media-src 'self' blob:");
  EXPECT_TRUE(serve_asset(fixture.table, "localhost", "/assets/app.js").headers.empty());
}

TEST(AssetServer, GuardsAnswerWithHttpCodes) {
  Fixture fixture;
  EXPECT_EQ(serve_asset(fixture.table, "evil.example", "/").status, 400);
  EXPECT_EQ(serve_asset(fixture.table, "", "/").status, 400);

  const AssetTable empty{};
  EXPECT_EQ(serve_asset(empty, "localhost", "/").status, 404);

  std::array<EmbeddedAsset, 1> corrupt{{{"/index.html", "not brotli", 5, {}}}};
  EXPECT_EQ(serve_asset(AssetTable{corrupt}, "localhost", "/").status, 500);
}

TEST(MediaTypes, ByExtension) {
  const struct {
    std::string path;
    std::string type;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/a/b.mjs", "text/javascript; charset=utf-8"},
      {"/x.woff2", "font/woff2"},
      {"/x.json", "application/json"},
      {"/LICENSE", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
      {"/x.unknown", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(media_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace korvane::desktop::shell
