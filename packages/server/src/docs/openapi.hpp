#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "http/router.hpp"

namespace korvane::server {

// The OpenAPI 3 document of a route table: every route with its tag, summary, operationId,
// path and query parameters, request body (schema and example), success answer and failures,
// and the schemas the router holds as components.
nlohmann::json openapi_document(const Router& router, const std::string& version);

// What the route table leaves undocumented, one line per gap naming the route
// ("POST /api/jobs/save: no answer declared (answers…)"); empty when every route declares
// its answer, its request body or that it reads none, and every schema reference resolves.
std::vector<std::string> documentation_gaps(const Router& router);

}  // namespace korvane::server
