#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/status.hpp"

namespace korvane::server {

// The shape a JSON value must have, written as a subset of JSON Schema so that one table can
// check a request body, tell a model how to answer, and check what it answered:
//   "type" (object, array, string, number, integer, boolean, null, or a list of them),
//   "properties", "required", "additionalProperties" (false, or the shape of the members
//   "properties" does not name), "maxProperties", "items", "enum",
//   "minLength", "maxLength", "minimum", "maximum", "minItems", "maxItems",
//   "format": "email", "uri" (http or https) or "partial-date" (YYYY, YYYY-MM or
//   YYYY-MM-DD), each checked only on non-blank text.
// Other keywords are ignored. Two departures, both because a blank text is as good as none:
// minLength counts the characters left after trimming white space at both ends, and a
// required member that is null counts as missing.

// What is wrong with `value`, naming the member by its path ("experience[2].title must be
// text", "theme must be one of dark, light", "notes is not a known field"); nothing when it
// matches.
std::optional<std::string> shape_problem(const nlohmann::json& shape, const nlohmann::json& value);

// The same as a Status: invalid with that sentence.
Outcome check_shape(const nlohmann::json& shape, const nlohmann::json& value);

// A web address as people type it, given the https:// it lacks ("linkedin.com/in/ada");
// text that has a scheme, or is blank, comes back as it is (and "uri" judges it).
std::string with_web_scheme(std::string_view address);

// The value without null members in the objects nested in it (a null top-level member stays:
// for an update it means "remove").
nlohmann::json without_nested_nulls(nlohmann::json value);

// The value with every text trimmed of white space at both ends, at any depth.
nlohmann::json trimmed_texts(nlohmann::json value);

// Builders for the common member shapes.
namespace shapes {
// Text of at most `length` characters, or null.
nlohmann::json text(int length);
// Text with a non-space character, of at most `length` characters.
nlohmann::json required_text(int length);
// A list of at most `items` texts of at most `length` characters each.
nlohmann::json text_list(int items, int length);
// An http or https address of at most 500 characters, or null.
nlohmann::json web_address();
// An object (or null) with exactly these members, `required` among them.
nlohmann::json closed_object(nlohmann::json properties,
                             nlohmann::json required = nlohmann::json::array());
// A list (or null) of at most `items` members of the given shape.
nlohmann::json list_of(int items, nlohmann::json item);
}  // namespace shapes

}  // namespace korvane::server
