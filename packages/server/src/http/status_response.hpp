#pragma once

#include "core/status.hpp"
#include "http/http_types.hpp"

namespace korvane::server {

// The one place where a domain Status becomes an HTTP answer. Storage and file errors answer
// 500 with a fixed text (the details go to the log, never to the client).
HttpResponse status_response(const Status& status);

int http_status_of(Status::Code code);

}  // namespace korvane::server
