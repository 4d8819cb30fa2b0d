#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Readers for provider answers, which are JSON of no guaranteed shape: a member of another
// kind reads as absent instead of throwing.
namespace korvane::server::reply_fields {

inline const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

inline std::string text_at(const nlohmann::json& object, std::string_view key) {
  const auto* value = member(object, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

inline std::int64_t count_at(const nlohmann::json* object, std::string_view key) {
  if (object == nullptr) return 0;
  const auto* value = member(*object, key);
  return value != nullptr && value->is_number_integer() ? value->get<std::int64_t>() : 0;
}

// The first element of a list member, or null.
inline const nlohmann::json* first_of(const nlohmann::json& object, std::string_view key) {
  const auto* list = member(object, key);
  return list != nullptr && list->is_array() && !list->empty() ? &(*list)[0] : nullptr;
}

}  // namespace korvane::server::reply_fields
