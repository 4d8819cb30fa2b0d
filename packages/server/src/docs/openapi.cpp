#include "docs/openapi.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "core/text.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

json path_parameters(const std::string& pattern) {
  json parameters = json::array();
  for (auto open = pattern.find('{'); open != std::string::npos; open = pattern.find('{', open)) {
    const auto close = pattern.find('}', open);
    parameters.push_back({{"name", pattern.substr(open + 1, close - open - 1)},
                          {"in", "path"},
                          {"required", true},
                          {"schema", {{"type", "string"}}}});
    open = close;
  }
  return parameters;
}

json operation_of(const Route& route) {
  json operation{{"tags", {route.doc.tag}},
                 {"summary", route.doc.summary},
                 {"operationId", route.doc.operation_id},
                 {"description", route.doc.description}};
  json parameters = path_parameters(route.pattern);
  for (const auto& query : route.doc.query) {
    json parameter{{"name", query.name},
                   {"in", "query"},
                   {"required", query.required},
                   {"description", query.description},
                   {"schema", {{"type", query.type}}}};
    if (!query.example.is_null()) parameter["example"] = query.example;
    parameters.push_back(std::move(parameter));
  }
  if (!parameters.empty()) operation["parameters"] = std::move(parameters);
  if (route.doc.body_example) {
    operation["requestBody"] = {
        {"required", route.doc.body_required},
        {"content",
         {{"application/json",
           {{"schema", {{"type", "object"}}}, {"example", *route.doc.body_example}}}}}};
  }
  json responses{{"200",
                  {{"description", "Success"},
                   {"content", {{"application/json", {{"schema", json::object()}}}}}}},
                 {"400", {{"$ref", "#/components/responses/Error"}}},
                 {"500", {{"$ref", "#/components/responses/Error"}}}};
  if (route.access != Access::open) {
    responses["401"] = {{"$ref", "#/components/responses/Error"}};
  } else {
    operation["security"] = json::array();  // open route
  }
  operation["responses"] = std::move(responses);
  return operation;
}

}  // namespace

json openapi_document(const std::vector<Route>& routes, const std::string& version) {
  json paths = json::object();
  std::set<std::string> tags;
  for (const auto& route : routes) {
    paths[route.pattern][to_lower(method_name(route.method))] = operation_of(route);
    tags.insert(route.doc.tag);
  }
  json tag_list = json::array();
  for (const auto& tag : tags) tag_list.push_back({{"name", tag}});
  return {
      {"openapi", "3.0.3"},
      {"info",
       {{"title", "Korvane Local API"},
        {"version", version},
        {"description",
         "The local API of the Korvane workspace. Send the workspace API key as a bearer "
         "credential; WebSockets under /api/ws/ take a ticket from POST /api/auth/ws-ticket."}}},
      {"tags", std::move(tag_list)},
      {"paths", std::move(paths)},
      {"security", json::array({{{"bearerAuth", json::array()}}, {{"cookieAuth", json::array()}}})},
      {"components",
       {{"securitySchemes",
         {{"bearerAuth", {{"type", "http"}, {"scheme", "bearer"}}},
          {"cookieAuth", {{"type", "apiKey"}, {"in", "cookie"}, {"name", "kor_api_key"}}}}},
        {"schemas",
         {{"Error",
           {{"type", "object"},
            {"required", {"message"}},
            {"properties", {{"message", {{"type", "string"}}}}}}}}},
        {"responses",
         {{"Error",
           {{"description", "The request failed; message says why"},
            {"content",
             {{"application/json", {{"schema", {{"$ref", "#/components/schemas/Error"}}}}}}}}}}}}},
  };
}

}  // namespace korvane::server
