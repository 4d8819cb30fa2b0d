#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "http/router.hpp"

namespace korvane::server {

// The OpenAPI 3 document of a route table: every route with its tag, summary, operationId,
// path and query parameters, request-body example and the shared error answer.
nlohmann::json openapi_document(const std::vector<Route>& routes, const std::string& version);

}  // namespace korvane::server
