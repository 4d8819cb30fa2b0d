#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/job_posting.hpp"
#include "jobs/sources/job_source.hpp"

// Small readers shared by the board adapters: boards send loosely typed JSON, so every read
// tolerates a missing member or one of another kind.
namespace korvane::server::posting_fields {

// The member, or a null value when the object has none (or is not an object).
const nlohmann::json& at(const nlohmann::json& object, std::string_view key);

// A text member trimmed; numbers are written out (ids often come as numbers); "" otherwise.
std::string text(const nlohmann::json& object, std::string_view key);

std::optional<std::string> optional_text(const nlohmann::json& object, std::string_view key);

std::optional<bool> flag(const nlohmann::json& object, std::string_view key);

// A time as ISO-8601 UTC: texts in the forms parse_timestamp reads, numbers as milliseconds
// since 1970 (Lever). Nothing otherwise.
std::optional<std::string> timestamp(const nlohmann::json& value);

// The non-blank parts joined with ", ".
std::string join_place(std::initializer_list<std::string> parts);

// `url` with `parameter` ("page=2") appended after ? or &.
std::string with_query(const std::string& url, std::string_view parameter);

// scheme://host[:port] of a URL.
std::string origin_of(std::string_view url);

// A posting started with the id, source, title and company every board gives; location and
// company fall back to the configured labels when the board leaves them blank.
JobPosting start_posting(const SourceRequest& request, std::string_view external_id,
                         std::string title);

// Fills blanks left by the adapter with the configured labels and drops links that are not
// http or https addresses.
void finish_posting(JobPosting& posting, const SourceRequest& request);

// The list at `key` when it is a list, else an empty one.
const nlohmann::json& list(const nlohmann::json& object, std::string_view key);

}  // namespace korvane::server::posting_fields
