#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

// The content codings the server compresses answers with.
enum class ContentCoding { identity, gzip, br };

// The coding to answer with for an Accept-Encoding header: Brotli before gzip (smaller for
// JSON), each only when the header allows it with a q-value above 0 (directly or through
// "*"); identity when there is no header or neither is allowed.
ContentCoding preferred_coding(std::optional<std::string_view> accept_encoding);

// The Content-Encoding token ("gzip", "br"); empty for identity.
std::string_view coding_token(ContentCoding coding);

// The bytes in the coding (identity gives them back unchanged).
Result<std::string> encode(ContentCoding coding, std::string_view bytes);

}  // namespace korvane::server
