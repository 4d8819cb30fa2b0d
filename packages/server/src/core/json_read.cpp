#include "core/json_read.hpp"

#include "core/text.hpp"

namespace korvane::server {

using nlohmann::json;

std::string member_text(const json& object, std::string_view key) {
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? trim(found->get<std::string>())
                                                     : std::string();
}

std::vector<std::string> member_texts(const json& object, std::string_view key) {
  std::vector<std::string> out;
  for (const auto& item : member_list(object, key)) {
    if (!item.is_string()) continue;
    if (auto text = trim(item.get<std::string>()); !text.empty()) out.push_back(std::move(text));
  }
  return out;
}

const json& member_list(const json& object, std::string_view key) {
  static const json empty = json::array();
  if (!object.is_object()) return empty;
  const auto found = object.find(key);
  return found != object.end() && found->is_array() ? *found : empty;
}

}  // namespace korvane::server
