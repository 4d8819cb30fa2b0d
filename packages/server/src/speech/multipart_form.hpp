#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane::server {

// One field of a multipart/form-data body: a plain value, or a file when it has a filename.
struct FormField {
  std::string name;
  std::string value;
  std::optional<std::string> filename;
  std::string content_type;  // of a file
};

struct FormBody {
  std::string content_type;  // multipart/form-data; boundary=…
  std::string body;
};

// Encodes the fields with a random boundary that occurs in none of them. Names and filenames
// are expected to be plain (no quotes or line breaks).
FormBody multipart_form(const std::vector<FormField>& fields);

}  // namespace korvane::server
