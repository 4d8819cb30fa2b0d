/*
 * Exercises openapi_document and documentation_gaps through a Router filled with schemas or small
 * routes, then inspects the JSON or the gap lines that come back. No request is sent, so the
 * routes share one placeholder handler and differ in method, pattern, access and the RouteDoc
 * built on doc(). item_schema serves both as the registered Item component, reached by reference,
 * and as an inline shape.
 */
#include "docs/openapi.hpp"

#include <gtest/gtest.h>

#include "docs/schema.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

Handler unused() {
  return [](const RequestContext&) -> Result<HttpResponse> { return no_content(); };
}

// Fills tag, summary and operationId so that a case lacks just what it leaves out on purpose;
// passing an empty id is how the "no operationId" case is made.
RouteDoc doc(std::string operation_id) {
  return {.tag = "Items", .summary = "An item route", .operation_id = std::move(operation_id)};
}

const json item_schema = schema::object({{"name", schema::text(1, 40)}}, {"name"});

TEST(OpenApiTest, DocumentsBodiesAnswersFailuresAndOpenRoutes) {
  Router router;
  router.add_schema("Item", item_schema);
  router.add({.method = Method::put,
              .pattern = "/api/items/{id}",
              .doc = doc("updateItem")
                         .accepts(schema::ref("Item"), {{"name", "Lamp"}})
                         .answers(schema::ref("Item"))
                         .fails(404, "No item has this id"),
              .handler = unused()});
  router.add({.method = Method::get,
              .pattern = "/api/ping",
              .access = Access::open,
              .doc = doc("ping").answers_nothing(),
              .handler = unused()});
  const auto document = openapi_document(router, "1.2.3");

  const auto& put = document["paths"]["/api/items/{id}"]["put"];
  // The parameter is derived from {id} in the pattern; the RouteDoc declares none.
  EXPECT_EQ(put["parameters"][0]["name"], "id");
  EXPECT_EQ(put["parameters"][0]["in"], "path");
  const auto& body = put["requestBody"]["content"]["application/json"];
  EXPECT_EQ(body["schema"]["$ref"], "#/components/schemas/Item");
  EXPECT_EQ(body["example"]["name"], "Lamp");
  EXPECT_EQ(put["responses"]["200"]["content"]["application/json"]["schema"]["$ref"],
            "#/components/schemas/Item");
  EXPECT_EQ(put["responses"]["404"]["description"], "No item has this id");
  // The route declares 404 as its one failure, so 401 and 413 have to be added by openapi_document
  // itself.
  EXPECT_TRUE(put["responses"].contains("401"));
  EXPECT_TRUE(put["responses"].contains("413"));
  EXPECT_FALSE(put.contains("security"));
  EXPECT_EQ(document["components"]["schemas"]["Item"], item_schema);

  const auto& ping = document["paths"]["/api/ping"]["get"];
  // In OpenAPI an empty security list on an operation lifts the document-wide requirement, while
  // leaving the member out, as the PUT above does, inherits it.
  EXPECT_EQ(ping["security"], json::array());
  EXPECT_FALSE(ping["responses"].contains("401"));
  EXPECT_FALSE(ping["responses"]["204"].contains("content"));
}

TEST(OpenApiTest, NamesEveryRouteThatLeavesSomethingUndocumented) {
  static const struct {
    Method method;
    // Captureless lambdas convert to this plain pointer, so a row builds its RouteDoc when the
    // loop reaches it.
    RouteDoc (*make)();
    const char* gap;  // null: nothing missing
  } cases[] = {
      {Method::get, [] { return doc("a").answers(schema::ref("Item")); }, nullptr},
      {Method::post, [] { return doc("a").takes_no_body().answers_nothing(); }, nullptr},
      {Method::get, [] { return doc("a"); }, "GET /api/x: no answer declared"},
      {Method::get, [] { return doc("a").answers(json::object()); }, "the answer has no schema"},
      {Method::post, [] { return doc("a").answers(item_schema); },
       "POST /api/x: no request body declared"},
      {Method::patch, [] { return doc("a").answers(item_schema); }, "no request body declared"},
      {Method::put, [] { return doc("a").accepts(item_schema, nullptr).answers(item_schema); },
       "the request body has no example"},
      {Method::get, [] { return doc("a").answers(schema::list(schema::ref("Missing"))); },
       "refers to #/components/schemas/Missing"},
      {Method::get, [] { return doc("").answers(item_schema); }, "no operationId"},
  };
  for (const auto& c : cases) {
    Router router;
    router.add_schema("Item", item_schema);
    router.add({.method = c.method, .pattern = "/api/x", .doc = c.make(), .handler = unused()});
    const auto gaps = documentation_gaps(router);
    if (c.gap == nullptr) {
      // The streamed message is evaluated only when the expectation fails, so front() is not
      // called on an empty list.
      EXPECT_TRUE(gaps.empty()) << gaps.front();
      continue;
    }
    // Exactly one gap is required, so a row must be complete in every other respect. ASSERT leaves
    // the test on a mismatch, which keeps front() below from reading an empty list.
    ASSERT_EQ(gaps.size(), 1u) << c.gap;
    EXPECT_NE(gaps.front().find(c.gap), std::string::npos) << gaps.front();
  }
}

TEST(OpenApiTest, OperationIdsMustBeUnique) {
  Router router;
  for (const char* pattern : {"/api/a", "/api/b"}) {
    router.add({.method = Method::get,
                .pattern = pattern,
                .doc = doc("same").answers(item_schema),
                .handler = unused()});
  }
  const auto gaps = documentation_gaps(router);
  ASSERT_EQ(gaps.size(), 1u);
  // Two routes share the id but one line is expected: the route added second is reported, the
  // first keeps the id.
  EXPECT_EQ(gaps.front(), "GET /api/b: operationId same is used by another route");
}

TEST(OpenApiTest, ReferencesInsideComponentsMustResolve) {
  Router router;
  // No route is added and Item is not registered, so the gap can come only from walking the
  // component schemas themselves.
  router.add_schema("List", schema::list(schema::ref("Item")));
  const auto gaps = documentation_gaps(router);
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_NE(gaps.front().find("schema List refers to #/components/schemas/Item"),
            std::string::npos);
}

}  // namespace
}  // namespace korvane::server
