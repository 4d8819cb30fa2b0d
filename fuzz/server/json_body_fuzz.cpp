// Any request body: the JSON reader every route uses, then what handlers do with a value
// (copy, print, compare, read fields), none of which may overflow the stack or throw.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../property.hpp"
#include "core/json_fields.hpp"
#include "core/json_text.hpp"
#include "http/router.hpp"

using namespace korvane::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HttpRequest request;
  request.body.assign(reinterpret_cast<const char*>(data), size);
  const RequestContext context(request, {});
  auto body = context.object_body();
  if (!body) return 0;
  must(body->is_object(), "object_body answers objects only");

  const nlohmann::json copy = *body;
  must(copy == *body, "a copy equals its original");
  const auto text = copy.dump();
  auto again = parse_json(text, "The dump");
  must(again.has_value(), "printed JSON reads back");
  must(*again == *body, "printed JSON reads back unchanged");

  JsonFields fields(*body);
  for (const auto& [key, value] : body->items()) {
    (void)fields.text(key, 200);
    (void)fields.integer(key, -1000, 1000);
    (void)fields.number(key, -1e9, 1e9);
    (void)fields.boolean(key);
    (void)fields.text_list(key, 50, 200);
    (void)fields.object(key);
    (void)fields.list(key, 50);
  }
  return 0;
}
