#pragma once

#include <string>

#include "http/http_types.hpp"

namespace korvane::server::net {

// The status line and header block of `answer` as they go on the wire, ending in the blank
// line: the server's name, the content type, the answer's own headers (one of the same name
// takes the place of the first two), "Connection: close" unless the connection stays open, and
// the body's length (a HEAD answer's too, though its body is not sent). Written in one go:
// Beast's serializer walks a chain of buffer views for every write, which costs more than a
// small kept answer itself.
std::string response_head(const HttpResponse& answer, bool keep_alive);

}  // namespace korvane::server::net
