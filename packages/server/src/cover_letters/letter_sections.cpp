#include "cover_letters/letter_sections.hpp"

#include <algorithm>

#include "core/text.hpp"

namespace korvane::server {

std::vector<std::string> ordered_sections(const nlohmann::json& content) {
  std::vector<std::string> out;
  if (!content.is_object()) return out;
  const auto add = [&](const nlohmann::json& value) {
    if (!value.is_string()) return;
    auto text = trim(value.get<std::string>());
    if (!text.empty()) out.push_back(std::move(text));
  };
  for (const auto section : known_letter_sections) {
    if (const auto found = content.find(section); found != content.end()) add(*found);
  }
  for (const auto& [key, value] : content.items()) {
    if (std::ranges::find(known_letter_sections, key) == known_letter_sections.end()) add(value);
  }
  return out;
}

}  // namespace korvane::server
