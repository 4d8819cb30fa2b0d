// Bytes as a client sends them on a connection: Beast's parser with the server's limits, the
// conversion to the Api's request, target decoding, admission on the header and the full
// dispatch through a router shaped like the real one.
#include <boost/beast/http.hpp>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../property.hpp"
#include "http/api.hpp"
#include "net/net_common.hpp"
#include "net/request_head.hpp"

namespace {

using namespace korvane::server;
namespace http = net::http;

class FuzzAuthenticator : public RequestAuthenticator {
 public:
  bool key_required() const override { return true; }
  bool was_set_up() const override { return true; }
  bool accepts_request(const HttpRequest& request) const override {
    return request.header("authorization") == "Bearer korvane_fuzz" ||
           request.cookie("kor_api_key") == "korvane_fuzz";
  }
  bool accepts_socket(const HttpRequest& request) override { return accepts_request(request); }
};

Router make_router() {
  Router router;
  const auto echo = [](const RequestContext& context) -> Result<HttpResponse> {
    auto body = context.object_body();
    if (!body) return fail(body.error());
    return json_response({{"id", context.param("id")},
                          {"query", context.query("q").value_or("")},
                          {"body", *body}});
  };
  router.add({.method = Method::get,
              .pattern = "/api/health",
              .access = Access::open,
              .handler = [](const RequestContext&) -> Result<HttpResponse> {
                return json_response({{"status", "ok"}});
              }});
  router.add({.method = Method::put, .pattern = "/api/items/{id}", .handler = echo});
  router.add({.method = Method::post,
              .pattern = "/api/first-run/{id}",
              .access = Access::open_until_first_key,
              .handler = echo,
              .body_limit = 16 * 1024});
  router.add({.method = Method::post,
              .pattern = "/api/items/{id}/import",
              .handler = echo,
              .body_limit = 4 * 1024 * 1024,
              .slow = true});
  return router;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Router router = make_router();
  static const OriginPolicy origins({"korvane://localhost"}, "127.0.0.1", 3000);
  static FuzzAuthenticator auth;
  static const Api api(router, origins, auth);

  std::string_view input(reinterpret_cast<const char*>(data), size);
  http::request_parser<http::string_body> parser;
  parser.header_limit(net::header_limit);
  parser.body_limit(default_body_limit);
  parser.eager(true);
  net::beast::error_code error;
  while (!input.empty() && !parser.is_done()) {
    const auto used = parser.put(net::asio::buffer(input.data(), input.size()), error);
    if (error == http::error::need_more) break;
    if (error || used == 0) return 0;
    input.remove_prefix(used);
  }
  if (!parser.is_header_done()) return 0;
  if (!parser.is_done()) {
    parser.put_eof(error);
    if (error) return 0;
  }
  auto request = net::to_api_request(parser.get());
  if (!request.parse_target()) return 0;
  const auto admission = api.admit(request);
  must(!admission.refusal || admission.refusal->status >= 400, "a refusal is an error answer");
  const auto response = api.handle(request);
  must(response.status >= 100 && response.status < 600, "the answer has a valid status");
  if (admission.refusal) must(response.status == admission.refusal->status,
                              "the header decides like the full dispatch");
  return 0;
}
