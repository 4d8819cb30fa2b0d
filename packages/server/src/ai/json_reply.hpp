#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace korvane::server {

// The JSON object a model was asked to answer with, found in its reply: the whole reply, a
// fenced ```json block, or the text from the first '{' to the last '}'. Nothing when none
// of them parses as an object.
std::optional<nlohmann::json> json_object_in_reply(std::string_view reply);

}  // namespace korvane::server
