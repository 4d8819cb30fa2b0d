#include "inline_scripts.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop::tools {
namespace {

TEST(InlineScripts, TakesBodiesOfScriptsWithoutSrc) {
  const std::string html = R"(<!doctype html><html><head>
<script type="importmap">{"imports":{}}</script>
<SCRIPT>window.__KORVANE_CONFIG__ = {"apiBase":"http://127.0.0.1:3000"}</SCRIPT>
<script type="module" crossorigin src="/assets/index.js"></script>
<script data-src="x">a()</script>
<script src=/bare.js></script>
<scripted>not a script</scripted>
<script
  type="module">b()</script>
</head></html>)";
  EXPECT_EQ(
      inline_script_bodies(html),
      (std::vector<std::string_view>{
          R"({"imports":{}})", R"(window.__KORVANE_CONFIG__ = {"apiBase":"http://127.0.0.1:3000"})",
          "a()", "b()"}));
}

TEST(InlineScripts, HashIsTheCspSha256Source) {
  // Known answers: SHA-256 of "" and of "alert('Hello, world.');" (the CSP spec's example).
  EXPECT_EQ(csp_script_hash(""), "sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
  EXPECT_EQ(csp_script_hash("alert('Hello, world.');"),
            "sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng=");
}

}  // namespace
}  // namespace korvane::desktop::tools
