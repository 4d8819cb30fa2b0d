/*
 * Serves the API's OpenAPI document as JSON and a small HTML page that links to it. The JSON is
 * generated once, at the end of add_docs_routes, and then served from memory. Its handler shares a
 * string that is still empty when the route is added and is filled after both routes are in the
 * table, so the document describes these two routes as well.
 */
#include <memory>

#include "docs/openapi.hpp"
#include "routes/routes.hpp"

namespace korvane::server {
namespace {

// The html delimiter lets the page contain quotes and parentheses without ending the literal. The
// link repeats the pattern of the JSON route below, so the two must change together.
constexpr std::string_view docs_page = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Korvane Local API</title>
<style>body{font-family:system-ui,sans-serif;max-width:40rem;margin:3rem auto;padding:0 1rem;line-height:1.5}</style>
</head>
<body>
<h1>Korvane Local API</h1>
<p>The OpenAPI 3 document of this server is at <a href="/api/docs/api/json">/api/docs/api/json</a>.
The API reference in the Korvane app lists every endpoint and can send requests to it.</p>
<p>Requests need the workspace API key as <code>Authorization: Bearer &lt;key&gt;</code>.</p>
</body>
</html>
)html";

}  // namespace

void add_docs_routes(Router& router, AppContext&) {
  // The document describes the finished table, so it is written once both routes are in.
  auto document = std::make_shared<std::string>();
  router.add({.method = Method::get,
              .pattern = "/api/docs/api/json",
              .doc = documented("Docs", "OpenAPI document", "apiDocsJson",
                                "This API described as OpenAPI 3, generated from the route "
                                "table.")
                         .answers(schema::object({{"openapi", schema::text()},
                                                  {"info", schema::any_object()},
                                                  {"paths", schema::any_object()},
                                                  {"components", schema::any_object()}},
                                                 {"openapi", "info", "paths"})),
              .handler = [document](const RequestContext&) -> Result<HttpResponse> {
                HttpResponse response;
                response.body = *document;
                return response;
              }});
  router.add({.method = Method::get,
              .pattern = "/api/docs/api",
              .doc = documented("Docs", "API documentation page", "apiDocsUi",
                                "A small page pointing to the OpenAPI document.")
                         .answers({.media_type = "text/html",
                                   .schema = schema::text("An HTML page"),
                                   .description = "The page"}),
              .handler = [](const RequestContext&) -> Result<HttpResponse> {
                HttpResponse response;
                response.content_type = "text/html; charset=utf-8";
                response.body = docs_page;
                // The policy blocks everything except inline styles, which the page's style
                // element needs. A script, image or outside stylesheet added to the page would not
                // load until it is allowed here.
                response.set_header("Content-Security-Policy",
                                    "default-src 'none'; style-src 'unsafe-inline'");
                return response;
              }});
  *document = openapi_document(router, KORVANE_VERSION).dump();
}

}  // namespace korvane::server
