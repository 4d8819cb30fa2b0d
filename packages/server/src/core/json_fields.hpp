#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

// Reads the members of one JSON object against simple rules, failing with a sentence that
// names the field by its full path ("careerGoals.salaryRange.min must be a number"). A member
// that is missing or null reads as nothing.
class JsonFields {
 public:
  JsonFields(const nlohmann::json& object, std::string path = {})
      : object_(object), path_(std::move(path)) {}

  // Fails when the object has a member outside `allowed`.
  Outcome only(std::span<const std::string_view> allowed) const;

  Result<std::optional<std::string>> text(std::string_view key, std::size_t max_length) const;
  // Text with a non-space character, trimmed; fails with "<path> is required" otherwise.
  Result<std::string> required_text(std::string_view key, std::size_t max_length) const;
  Result<std::optional<std::string>> one_of(std::string_view key,
                                            std::span<const std::string_view> values) const;
  Result<std::optional<double>> number(std::string_view key, double min, double max) const;
  Result<std::optional<std::int64_t>> integer(std::string_view key, std::int64_t min,
                                              std::int64_t max) const;
  Result<std::optional<bool>> boolean(std::string_view key) const;
  Result<std::optional<std::vector<std::string>>> text_list(std::string_view key,
                                                            std::size_t max_items,
                                                            std::size_t max_length) const;
  // The member when it is an object; fails when it is anything else but missing or null.
  Result<const nlohmann::json*> object(std::string_view key) const;
  Result<const nlohmann::json*> list(std::string_view key, std::size_t max_items) const;

  std::string path(std::string_view key) const;

 private:
  const nlohmann::json* member(std::string_view key) const;
  Status wrong(std::string_view key, std::string_view rule) const;

  const nlohmann::json& object_;
  std::string path_;
};

// Number of Unicode code points in UTF-8 text (limits count characters, not bytes).
std::size_t utf8_length(std::string_view text);

// A sentence-friendly address check: something@something.something without spaces.
bool is_email_address(std::string_view text);

}  // namespace korvane::server
