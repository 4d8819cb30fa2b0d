#include "core/json_fields.hpp"

#include <algorithm>
#include <cmath>

#include "core/text.hpp"

namespace korvane::server {

std::size_t utf8_length(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool is_email_address(std::string_view text) {
  const auto at = text.find('@');
  if (at == 0 || at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  if (text.find_first_of(" \t\r\n") != std::string_view::npos) return false;
  const auto domain = text.substr(at + 1);
  const auto dot = domain.rfind('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size();
}

std::string JsonFields::path(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

const nlohmann::json* JsonFields::member(std::string_view key) const {
  auto found = object_.find(key);
  if (found == object_.end() || found->is_null()) return nullptr;
  return &*found;
}

Status JsonFields::wrong(std::string_view key, std::string_view rule) const {
  return Status::invalid(path(key) + " must be " + std::string(rule));
}

Outcome JsonFields::only(std::span<const std::string_view> allowed) const {
  for (const auto& [key, value] : object_.items()) {
    if (std::ranges::find(allowed, key) == allowed.end()) {
      return fail(Status::invalid(path(key) + " is not a known field"));
    }
  }
  return {};
}

Result<std::optional<std::string>> JsonFields::text(std::string_view key,
                                                    std::size_t max_length) const {
  const auto* value = member(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) return fail(wrong(key, "text"));
  const auto& text = value->get_ref<const std::string&>();
  if (utf8_length(text) > max_length) {
    return fail(wrong(key, "at most " + std::to_string(max_length) + " characters"));
  }
  return text;
}

Result<std::string> JsonFields::required_text(std::string_view key, std::size_t max_length) const {
  auto value = text(key, max_length);
  if (!value) return fail(value.error());
  if (!*value || trim(**value).empty()) return fail(Status::invalid(path(key) + " is required"));
  return trim(**value);
}

Result<std::optional<std::string>> JsonFields::one_of(
    std::string_view key, std::span<const std::string_view> values) const {
  const auto* value = member(key);
  if (value == nullptr) return std::nullopt;
  if (value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    if (std::ranges::find(values, text) != values.end()) return text;
  }
  std::string rule = "one of";
  for (std::size_t i = 0; i < values.size(); ++i) {
    rule += (i == 0 ? " " : ", ") + std::string(values[i]);
  }
  return fail(wrong(key, rule));
}

Result<std::optional<double>> JsonFields::number(std::string_view key, double min,
                                                 double max) const {
  const auto* value = member(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_number()) return fail(wrong(key, "a number"));
  const double number = value->get<double>();
  if (!std::isfinite(number) || number < min || number > max) {
    return fail(wrong(
        key, "a number from " + nlohmann::json(min).dump() + " to " + nlohmann::json(max).dump()));
  }
  return number;
}

Result<std::optional<std::int64_t>> JsonFields::integer(std::string_view key, std::int64_t min,
                                                        std::int64_t max) const {
  const auto* value = member(key);
  if (value == nullptr) return std::nullopt;
  const bool whole =
      value->is_number_integer() ||
      (value->is_number_float() && std::trunc(value->get<double>()) == value->get<double>());
  if (!whole) return fail(wrong(key, "a whole number"));
  const double number = value->get<double>();
  if (number < static_cast<double>(min) || number > static_cast<double>(max)) {
    return fail(
        wrong(key, "a whole number from " + std::to_string(min) + " to " + std::to_string(max)));
  }
  return static_cast<std::int64_t>(number);
}

Result<std::optional<bool>> JsonFields::boolean(std::string_view key) const {
  const auto* value = member(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) return fail(wrong(key, "true or false"));
  return value->get<bool>();
}

Result<std::optional<std::vector<std::string>>> JsonFields::text_list(
    std::string_view key, std::size_t max_items, std::size_t max_length) const {
  const auto* value = member(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_array() || value->size() > max_items) {
    return fail(wrong(key, "a list of at most " + std::to_string(max_items) + " texts"));
  }
  std::vector<std::string> items;
  for (const auto& item : *value) {
    if (!item.is_string() || utf8_length(item.get_ref<const std::string&>()) > max_length) {
      return fail(
          wrong(key, "a list of texts of at most " + std::to_string(max_length) + " characters"));
    }
    items.push_back(item.get<std::string>());
  }
  return items;
}

Result<const nlohmann::json*> JsonFields::object(std::string_view key) const {
  const auto* value = member(key);
  if (value == nullptr) return nullptr;
  if (!value->is_object()) return fail(wrong(key, "an object"));
  return value;
}

Result<const nlohmann::json*> JsonFields::list(std::string_view key, std::size_t max_items) const {
  const auto* value = member(key);
  if (value == nullptr) return nullptr;
  if (!value->is_array() || value->size() > max_items) {
    return fail(wrong(key, "a list of at most " + std::to_string(max_items) + " items"));
  }
  return value;
}

}  // namespace korvane::server
