#include "core/json_shape.hpp"

#include <cmath>

#include "core/json_fields.hpp"
#include "core/text.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

std::string member_path(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string subject(const std::string& path) {
  return path.empty() ? "the value" : path;
}

bool has_type(const json& value, std::string_view type) {
  if (type == "object") return value.is_object();
  if (type == "array") return value.is_array();
  if (type == "string") return value.is_string();
  if (type == "boolean") return value.is_boolean();
  if (type == "integer") {
    return value.is_number_integer() ||
           (value.is_number_float() && std::isfinite(value.get<double>()) &&
            std::floor(value.get<double>()) == value.get<double>());
  }
  if (type == "number") return value.is_number() && std::isfinite(value.get<double>());
  if (type == "null") return value.is_null();
  return true;
}

std::string_view type_words(std::string_view type) {
  if (type == "object") return "an object";
  if (type == "array") return "a list";
  if (type == "string") return "text";
  if (type == "boolean") return "true or false";
  if (type == "integer") return "a whole number";
  if (type == "number") return "a number";
  return "null";
}

std::optional<std::string> type_problem(const json& shape, const json& value,
                                        const std::string& path) {
  const auto found = shape.find("type");
  if (found == shape.end()) return std::nullopt;
  std::vector<std::string> types;
  if (found->is_string()) types.push_back(found->get<std::string>());
  if (found->is_array()) {
    for (const auto& type : *found) {
      if (type.is_string()) types.push_back(type.get<std::string>());
    }
  }
  if (types.empty()) return std::nullopt;
  std::string words;
  for (const auto& type : types) {
    if (has_type(value, type)) return std::nullopt;
    words += (words.empty() ? "" : " or ") + std::string(type_words(type));
  }
  return subject(path) + " must be " + words;
}

// A numeric keyword of the shape, when it is one.
std::optional<double> limit(const json& shape, std::string_view keyword) {
  const auto found = shape.find(keyword);
  if (found == shape.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

std::string number_text(double number) {
  if (std::floor(number) == number) return std::to_string(static_cast<long long>(number));
  return json(number).dump();
}

bool is_web_address(std::string_view text) {
  const auto lower = to_lower(text);
  const bool web = lower.starts_with("http://") || lower.starts_with("https://");
  const auto host_start = lower.find("://") + 3;
  return web && host_start < lower.size() && lower[host_start] != '/' &&
         text.find_first_of(" \t\r\n<>\"") == std::string_view::npos;
}

// YYYY, YYYY-MM or YYYY-MM-DD with a month of 01-12 and a day of 01-31.
bool is_partial_date(std::string_view text) {
  const auto digits = [&](std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
      if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    }
    return true;
  };
  const auto number = [&](std::size_t from) { return (text[from] - '0') * 10 + text[from + 1] - '0'; };
  if (text.size() != 4 && text.size() != 7 && text.size() != 10) return false;
  if (!digits(0, 4)) return false;
  if (text.size() >= 7 && (text[4] != '-' || !digits(5, 2) || number(5) < 1 || number(5) > 12)) {
    return false;
  }
  return text.size() < 10 ||
         (text[7] == '-' && digits(8, 2) && number(8) >= 1 && number(8) <= 31);
}

std::optional<std::string> problem_at(const json& shape, const json& value,
                                      const std::string& path);

std::optional<std::string> object_problem(const json& shape, const json& value,
                                          const std::string& path) {
  const auto properties = shape.find("properties");
  if (const auto required = shape.find("required");
      required != shape.end() && required->is_array()) {
    for (const auto& key : *required) {
      if (!key.is_string()) continue;
      const auto name = key.get<std::string>();
      if (!value.contains(name) || value[name].is_null()) {
        return member_path(path, name) + " is required";
      }
    }
  }
  if (const auto most = limit(shape, "maxProperties"); most && value.size() > *most) {
    return subject(path) + " must have at most " + number_text(*most) + " members";
  }
  const auto others = shape.find("additionalProperties");
  const bool closed = others != shape.end() && *others == false;
  for (const auto& [key, member] : value.items()) {
    const bool described =
        properties != shape.end() && properties->is_object() && properties->contains(key);
    if (!described) {
      if (closed) return member_path(path, key) + " is not a known field";
      if (others != shape.end() && others->is_object()) {
        if (auto problem = problem_at(*others, member, member_path(path, key))) return problem;
      }
      continue;
    }
    if (auto problem = problem_at((*properties)[key], member, member_path(path, key))) {
      return problem;
    }
  }
  return std::nullopt;
}

std::optional<std::string> array_problem(const json& shape, const json& value,
                                         const std::string& path) {
  if (const auto least = limit(shape, "minItems"); least && value.size() < *least) {
    return subject(path) + " must have at least " + number_text(*least) + " items";
  }
  if (const auto most = limit(shape, "maxItems"); most && value.size() > *most) {
    return subject(path) + " must have at most " + number_text(*most) + " items";
  }
  const auto items = shape.find("items");
  if (items == shape.end() || !items->is_object()) return std::nullopt;
  for (std::size_t index = 0; index < value.size(); ++index) {
    if (auto problem =
            problem_at(*items, value[index], subject(path) + "[" + std::to_string(index) + "]")) {
      return problem;
    }
  }
  return std::nullopt;
}

std::optional<std::string> text_problem(const json& shape, const std::string& text,
                                        const std::string& path) {
  if (const auto least = limit(shape, "minLength"); least && utf8_length(trim(text)) < *least) {
    return *least <= 1 ? subject(path) + " is required"
                       : subject(path) + " must have at least " + number_text(*least) +
                             " characters";
  }
  if (const auto most = limit(shape, "maxLength"); most && utf8_length(text) > *most) {
    return subject(path) + " must have at most " + number_text(*most) + " characters";
  }
  const auto format = shape.value("format", std::string());
  const auto content = trim(text);
  if (content.empty()) return std::nullopt;
  if (format == "email" && !is_email_address(content)) {
    return subject(path) + " must be an e-mail address";
  }
  if (format == "partial-date" && !is_partial_date(content)) {
    return subject(path) + " must be a date as YYYY, YYYY-MM or YYYY-MM-DD";
  }
  if (format == "uri" && !is_web_address(content)) {
    return subject(path) + " must be a web address starting with http:// or https://";
  }
  return std::nullopt;
}

std::optional<std::string> number_problem(const json& shape, double number,
                                          const std::string& path) {
  if (const auto least = limit(shape, "minimum"); least && number < *least) {
    return subject(path) + " must be at least " + number_text(*least);
  }
  if (const auto most = limit(shape, "maximum"); most && number > *most) {
    return subject(path) + " must be at most " + number_text(*most);
  }
  return std::nullopt;
}

std::optional<std::string> problem_at(const json& shape, const json& value,
                                      const std::string& path) {
  if (!shape.is_object()) return std::nullopt;
  if (auto problem = type_problem(shape, value, path)) return problem;
  if (const auto choices = shape.find("enum"); choices != shape.end() && choices->is_array()) {
    bool listed = false;
    std::string words;
    for (const auto& choice : *choices) {
      listed = listed || choice == value;
      words += (words.empty() ? "" : ", ") +
               (choice.is_string() ? choice.get<std::string>() : choice.dump());
    }
    if (!listed) return subject(path) + " must be one of " + words;
  }
  if (value.is_object()) return object_problem(shape, value, path);
  if (value.is_array()) return array_problem(shape, value, path);
  if (value.is_string()) return text_problem(shape, value.get_ref<const std::string&>(), path);
  if (value.is_number()) return number_problem(shape, value.get<double>(), path);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> shape_problem(const json& shape, const json& value) {
  return problem_at(shape, value, "");
}

Outcome check_shape(const json& shape, const json& value) {
  if (auto problem = shape_problem(shape, value)) return fail(Status::invalid(*problem));
  return {};
}

std::string with_web_scheme(std::string_view address) {
  auto text = trim(address);
  if (text.empty()) return text;
  const auto colon = text.find(':');
  const auto dot = text.find('.');
  const bool has_scheme = colon != std::string::npos && (dot == std::string::npos || colon < dot);
  return has_scheme ? text : "https://" + text;
}

namespace {

json dropping_nulls(json value) {
  if (value.is_object()) {
    json kept = json::object();
    for (auto& [key, member] : value.items()) {
      if (!member.is_null()) kept[key] = dropping_nulls(std::move(member));
    }
    return kept;
  }
  if (value.is_array()) {
    for (auto& item : value) item = dropping_nulls(std::move(item));
  }
  return value;
}

}  // namespace

json without_nested_nulls(json value) {
  if (!value.is_object()) return value;
  for (auto& [key, member] : value.items()) member = dropping_nulls(std::move(member));
  return value;
}

json trimmed_texts(json value) {
  if (value.is_string()) return trim(value.get_ref<const std::string&>());
  if (value.is_structured()) {
    for (auto& member : value) member = trimmed_texts(std::move(member));
  }
  return value;
}

namespace shapes {

json text(int length) {
  return {{"type", {"string", "null"}}, {"maxLength", length}};
}

json required_text(int length) {
  return {{"type", "string"}, {"minLength", 1}, {"maxLength", length}};
}

json text_list(int items, int length) {
  return {{"type", {"array", "null"}},
          {"maxItems", items},
          {"items", {{"type", "string"}, {"maxLength", length}}}};
}

json web_address() {
  return {{"type", {"string", "null"}}, {"maxLength", 500}, {"format", "uri"}};
}

json closed_object(json properties, json required) {
  return {{"type", {"object", "null"}},
          {"additionalProperties", false},
          {"required", std::move(required)},
          {"properties", std::move(properties)}};
}

json list_of(int items, json item) {
  return {{"type", {"array", "null"}}, {"maxItems", items}, {"items", std::move(item)}};
}

}  // namespace shapes

}  // namespace korvane::server
