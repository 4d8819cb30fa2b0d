#include "http/status_response.hpp"

#include "core/log.hpp"

namespace korvane::server {

int http_status_of(Status::Code code) {
  switch (code) {
    case Status::Code::ok:
      return 200;
    case Status::Code::invalid:
      return 400;
    case Status::Code::unauthorized:
      return 401;
    case Status::Code::forbidden:
      return 403;
    case Status::Code::not_found:
      return 404;
    case Status::Code::method_not_allowed:
      return 405;
    case Status::Code::conflict:
      return 409;
    case Status::Code::too_large:
      return 413;
    case Status::Code::too_many_requests:
      return 429;
    case Status::Code::unavailable:
      return 503;
    case Status::Code::io_error:
      return 500;
  }
  return 500;
}

HttpResponse status_response(const Status& status) {
  const int code = http_status_of(status.code());
  if (code == 500) {
    log_info("internal error: {}", status.message());
    return error_response(500, "Internal server error");
  }
  auto response = error_response(code, status.message());
  if (code == 401) response.set_header("WWW-Authenticate", "Bearer");
  return response;
}

}  // namespace korvane::server
