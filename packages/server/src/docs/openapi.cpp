#include "docs/openapi.hpp"

#include <fmt/format.h>

#include <set>

#include "core/text.hpp"
#include "docs/schema.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::string_view component_prefix = "#/components/schemas/";

json error_content() {
  return {{"application/json", {{"schema", schema::ref("Error")}}}};
}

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

json success_answer(const AnswerDoc& answer) {
  json response{{"description", answer.description}};
  if (!answer.media_type.empty() && !answer.schema.is_null()) {
    response["content"] = {{answer.media_type, {{"schema", answer.schema}}}};
  }
  return response;
}

json operation_of(const Route& route) {
  const RouteDoc& doc = route.doc;
  json operation{{"tags", {doc.tag}},
                 {"summary", doc.summary},
                 {"operationId", doc.operation_id},
                 {"description", doc.description}};
  json parameters = path_parameters(route.pattern);
  for (const auto& query : doc.query) {
    json parameter{{"name", query.name},
                   {"in", "query"},
                   {"required", query.required},
                   {"description", query.description},
                   {"schema", {{"type", query.type}}}};
    if (!query.example.is_null()) parameter["example"] = query.example;
    parameters.push_back(std::move(parameter));
  }
  if (!parameters.empty()) operation["parameters"] = std::move(parameters);

  json responses = json::object();
  if (doc.answer) responses[std::to_string(doc.answer->status)] = success_answer(*doc.answer);
  if (doc.body_schema) {
    json media{{"schema", *doc.body_schema}};
    if (doc.body_example && !doc.body_example->is_null()) media["example"] = *doc.body_example;
    operation["requestBody"] = {{"required", doc.body_required},
                                {"content", {{"application/json", std::move(media)}}}};
    responses["413"] = {{"$ref", "#/components/responses/TooLarge"}};
  }
  responses["400"] = {{"$ref", "#/components/responses/Error"}};
  if (route.access != Access::open) {
    responses["401"] = {{"$ref", "#/components/responses/Unauthorized"}};
  } else {
    operation["security"] = json::array();
  }
  for (const auto& [status, when] : doc.failures) {
    responses[std::to_string(status)] = {{"description", when}, {"content", error_content()}};
  }
  responses["500"] = {{"$ref", "#/components/responses/Error"}};
  operation["responses"] = std::move(responses);
  return operation;
}

json components(const Router& router) {
  json schemas{{"Error", schema::object({{"message", schema::text("What went wrong")}},
                                        {"message"})}};
  for (const auto& [name, value] : router.schemas()) schemas[name] = value;
  const auto error = [](std::string description) {
    return json{{"description", std::move(description)}, {"content", error_content()}};
  };
  return {{"securitySchemes",
           {{"bearerAuth", {{"type", "http"}, {"scheme", "bearer"}}},
            {"cookieAuth", {{"type", "apiKey"}, {"in", "cookie"}, {"name", "kor_api_key"}}}}},
          {"schemas", std::move(schemas)},
          {"responses",
           {{"Error", error("The request failed; message says why")},
            {"Unauthorized", error("No valid API key was sent")},
            {"TooLarge", error("The request body is larger than this route accepts")}}}};
}

bool carries_body(Method method) {
  return method == Method::post || method == Method::put || method == Method::patch;
}

// Every "$ref" inside a schema, depth first.
void collect_references(const json& value, std::vector<std::string>& out) {
  if (value.is_object()) {
    if (const auto found = value.find("$ref"); found != value.end() && found->is_string()) {
      out.push_back(found->get<std::string>());
    }
    for (const auto& [key, member] : value.items()) collect_references(member, out);
  } else if (value.is_array()) {
    for (const auto& member : value) collect_references(member, out);
  }
}

std::vector<std::string> unresolved_references(const json& value, const Router& router) {
  std::vector<std::string> references;
  collect_references(value, references);
  std::vector<std::string> missing;
  for (const auto& reference : references) {
    const bool known =
        reference.starts_with(component_prefix) &&
        (reference.substr(component_prefix.size()) == "Error" ||
         router.schemas().contains(reference.substr(component_prefix.size())));
    if (!known) missing.push_back(reference);
  }
  return missing;
}

bool says_nothing(const json& schema) {
  return schema.is_null() || (schema.is_object() && schema.empty());
}

}  // namespace

json openapi_document(const Router& router, const std::string& version) {
  json paths = json::object();
  std::set<std::string> tags;
  for (const auto& route : router.routes()) {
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
      {"components", components(router)},
  };
}

std::vector<std::string> documentation_gaps(const Router& router) {
  std::vector<std::string> gaps;
  std::set<std::string> operation_ids;
  for (const auto& route : router.routes()) {
    const RouteDoc& doc = route.doc;
    const auto gap = [&](std::string_view what) {
      gaps.push_back(fmt::format("{} {}: {}", method_name(route.method), route.pattern, what));
    };
    if (trim(doc.tag).empty() || trim(doc.summary).empty()) gap("no tag or summary");
    if (trim(doc.operation_id).empty()) {
      gap("no operationId");
    } else if (!operation_ids.insert(doc.operation_id).second) {
      gap("operationId " + doc.operation_id + " is used by another route");
    }
    if (!doc.answer) {
      gap("no answer declared (answers(schema) or answers_nothing())");
    } else if (!doc.answer->media_type.empty() && says_nothing(doc.answer->schema)) {
      gap("the answer has no schema");
    }
    if (carries_body(route.method) && !doc.body_schema && !doc.no_body) {
      gap("no request body declared (accepts(schema, example) or takes_no_body())");
    }
    if (doc.body_schema && says_nothing(*doc.body_schema)) gap("the request body has no schema");
    const bool has_example = doc.body_example && !doc.body_example->is_null();
    if (doc.body_schema && !has_example) gap("the request body has no example");
    if (doc.body_example && !doc.body_schema) gap("a body example without a schema");
    json schemas = json::array();
    if (doc.body_schema) schemas.push_back(*doc.body_schema);
    if (doc.answer) schemas.push_back(doc.answer->schema);
    for (const auto& missing : unresolved_references(schemas, router)) {
      gap("refers to " + missing + ", which the router does not hold (add_schema)");
    }
  }
  for (const auto& [name, value] : router.schemas()) {
    for (const auto& missing : unresolved_references(value, router)) {
      gaps.push_back("schema " + name + " refers to " + missing +
                     ", which the router does not hold (add_schema)");
    }
  }
  return gaps;
}

}  // namespace korvane::server
