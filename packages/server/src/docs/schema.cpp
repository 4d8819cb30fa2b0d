/*
 * Builds OpenAPI 3.0 schemas as plain JSON values. The scalar, list and map builders assemble an
 * object and hand it to with_description, which adds text only when there is some; nullable shares
 * its extensible step, so a reference is wrapped before it gains a sibling. from_shape and
 * open_from_shape instead translate an existing shape through the recursive converted, differing
 * only in whether closed objects stay closed. Nothing is shared between calls, so results can be
 * nested freely.
 */
#include "docs/schema.hpp"

namespace korvane::server::schema {
namespace {

// A reference takes no sibling members in OpenAPI 3.0; it is wrapped to carry them.
json extensible(json value) {
  // A wrapped reference has no top-level $ref any more, so nullable(described(ref("Job"), "x"))
  // wraps once and puts both members beside the same allOf.
  if (!value.contains("$ref")) return value;
  return {{"allOf", json::array({std::move(value)})}};
}

json with_description(json value, std::string description) {
  // Returning before the wrap keeps an undescribed reference a bare $ref.
  if (description.empty()) return value;
  value = extensible(std::move(value));
  value["description"] = std::move(description);
  return value;
}

// Recurses through properties, items and an additionalProperties schema; other keywords are copied
// as they stand, including any schemas inside them. keep_closed is passed down unchanged, so it
// governs every level reached.
json converted(const json& shape, bool keep_closed) {
  if (shape.is_null()) return json::object();  // a member of any shape
  if (!shape.is_object()) return shape;
  json out = json::object();
  for (const auto& [key, value] : shape.items()) {
    if (key == "type" && value.is_array()) {
      json kinds = json::array();
      for (const auto& kind : value) {
        if (kind == "null") {
          out["nullable"] = true;
        } else {
          kinds.push_back(kind);
        }
      }
      // OpenAPI 3.0 takes a single type name: ["string", "null"] becomes type string plus
      // nullable, while ["string", "number"] leaves two kinds and the type is left out.
      if (kinds.size() == 1) out["type"] = kinds[0];
    } else if (key == "properties") {
      // Members are walked by name here, so a property that happens to be called "type" or
      // "required" is not mistaken for a keyword.
      json properties = json::object();
      for (const auto& [name, member] : value.items()) {
        properties[name] = converted(member, keep_closed);
      }
      out[key] = std::move(properties);
    } else if (key == "items") {
      out[key] = converted(value, keep_closed);
    } else if (key == "additionalProperties") {
      // A schema for the free members is kept in both modes; a plain true or false survives only
      // with keep_closed.
      if (value.is_object()) {
        out[key] = converted(value, keep_closed);
      } else if (keep_closed) {
        out[key] = value;
      }
    } else if (key == "required" && value.empty()) {
      // OpenAPI 3.0 demands at least one name in a required list.
      continue;
    } else {
      out[key] = value;
    }
  }
  return out;
}

}  // namespace

json from_shape(const json& shape) { return converted(shape, true); }

json open_from_shape(const json& shape) { return converted(shape, false); }

json text(std::string description) {
  return with_description({{"type", "string"}}, std::move(description));
}

json text(std::size_t min_length, std::size_t max_length, std::string description) {
  return with_description(
      {{"type", "string"}, {"minLength", min_length}, {"maxLength", max_length}},
      std::move(description));
}

json one_of(std::initializer_list<std::string_view> values, std::string description) {
  // The explicit vector selects the other overload; passing values on directly would call this one
  // again.
  return one_of(std::vector<std::string_view>(values), std::move(description));
}

json one_of(const std::vector<std::string_view>& values, std::string description) {
  json list = json::array();
  for (auto value : values) list.push_back(value);
  return with_description({{"type", "string"}, {"enum", std::move(list)}}, std::move(description));
}

json date_time(std::string description) {
  return with_description({{"type", "string"}, {"format", "date-time"}}, std::move(description));
}

json integer(std::string description) {
  return with_description({{"type", "integer"}}, std::move(description));
}

json integer(std::int64_t minimum, std::int64_t maximum, std::string description) {
  return with_description({{"type", "integer"}, {"minimum", minimum}, {"maximum", maximum}},
                          std::move(description));
}

json number(std::string description) {
  return with_description({{"type", "number"}}, std::move(description));
}

json boolean(std::string description) {
  return with_description({{"type", "boolean"}}, std::move(description));
}

json list(json items, std::string description) {
  return with_description({{"type", "array"}, {"items", std::move(items)}},
                          std::move(description));
}

json map_of(json values, std::string description) {
  return with_description({{"type", "object"}, {"additionalProperties", std::move(values)}},
                          std::move(description));
}

json any_object(std::string description) {
  return with_description({{"type", "object"}}, std::move(description));
}

json object(std::initializer_list<Member> members, std::initializer_list<std::string> required) {
  json properties = json::object();
  // A name listed twice keeps its last schema. The required names are not compared with the
  // members.
  for (const auto& [name, value] : members) properties[name] = value;
  json out{{"type", "object"}, {"properties", std::move(properties)}};
  if (required.size() > 0) out["required"] = required;
  return out;
}

json closed(json object_schema) {
  // Closes this level only; objects nested in its properties stay as they were built.
  object_schema["additionalProperties"] = false;
  return object_schema;
}

json nullable(json value) {
  value = extensible(std::move(value));
  value["nullable"] = true;
  return value;
}

json described(json value, std::string description) {
  return with_description(std::move(value), std::move(description));
}

json ref(std::string_view component) {
  // Only forms the pointer; whether the component is registered is not checked here but by
  // documentation_gaps.
  return {{"$ref", "#/components/schemas/" + std::string(component)}};
}

json data_envelope(json data) { return object({{"data", std::move(data)}}, {"data"}); }

}  // namespace korvane::server::schema
