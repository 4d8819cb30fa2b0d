#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Builders for the JSON Schema objects of the API document (OpenAPI 3.0 dialect), so a route
// states its request and answer shapes in a line or two:
//
//   schema::object({{"jobId", schema::text(1, 200)}, {"notes", schema::text()}}, {"jobId"})
//   schema::list(schema::ref("Job"))
//
// Objects stay open (members not listed are allowed) unless closed() says otherwise.
namespace korvane::server::schema {

using nlohmann::json;

json text(std::string description = {});
json text(std::size_t min_length, std::size_t max_length, std::string description = {});
// A text from a fixed list.
json one_of(std::initializer_list<std::string_view> values, std::string description = {});
json one_of(const std::vector<std::string_view>& values, std::string description = {});
json date_time(std::string description = {});
json integer(std::string description = {});
json integer(std::int64_t minimum, std::int64_t maximum, std::string description = {});
json number(std::string description = {});
json boolean(std::string description = {});
json list(json items, std::string description = {});
// An object whose member names are free (a map), each value of the given shape.
json map_of(json values, std::string description = {});
// Any JSON object; for records whose members the route does not constrain.
json any_object(std::string description = {});

using Member = std::pair<std::string, json>;
json object(std::initializer_list<Member> members, std::initializer_list<std::string> required = {});
// The same object refusing members it does not list.
json closed(json object_schema);
// null is allowed besides the schema (OpenAPI 3.0's nullable).
json nullable(json value);
json described(json value, std::string description);

// A reference to a schema the router holds under components (Router::add_schema).
json ref(std::string_view component);

// The API document's form of a shape that checks request bodies (core/json_shape.hpp), so
// one table both checks a body and documents it: a type list holding "null" becomes
// nullable, an empty required list is left out.
json from_shape(const nlohmann::json& shape);
// The same with every object left open: a record the server answers may carry members the
// request shape does not take (ids, timestamps, AI findings).
json open_from_shape(const nlohmann::json& shape);

// The { "data": … } envelope of statistics and gamification answers.
json data_envelope(json data);

}  // namespace korvane::server::schema
